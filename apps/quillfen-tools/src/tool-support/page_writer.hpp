// A page the programs write (the world report, the diff page) as the list of its files:
// the built-in assets, PNG pictures, the thumbnails' atlases and the data scripts. The
// writer refuses any file that would land on a DAT before it writes one, writes the
// files as parallel jobs (the first error in the list's order is the one reported),
// removes what an earlier run left, and writes the data scripts last, so that they never
// name an atlas that is not there yet.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tool-support/embedded_file.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/rgb_image.hpp"
#include "tool-support/run_error.hpp"
#include "tool-support/thumbnail.hpp"
#include "tool-support/write_output.hpp"

namespace quillfen::tool {

class PageWriter {
 public:
  using Result = std::expected<void, RunError>;
  using WriteFile = std::function<Result(const std::filesystem::path& path)>;

  // The page's folder, and the DATs of every world the page shows: none is written or
  // removed, whatever the output directory.
  PageWriter(std::filesystem::path dir, std::vector<DatPaths> worlds);

  const std::filesystem::path& dir() const { return dir_; }

  // A file of the page, by its path in the page's folder.
  void add_file(const std::filesystem::path& name, WriteFile write);
  // Every built-in file, each in its folder.
  void add_assets(std::span<const EmbeddedFile> assets);
  // A picture drawn when its job runs.
  void add_png(const std::filesystem::path& name, std::function<RgbImage()> draw,
               PngEffort effort = PngEffort::Default);
  // The atlases of `thumbnails` (thumbs/atlas-NNN.png): as each is drawn, its
  // thumbnails are set to null and release(n) is called for each number n in it, so
  // they are freed before the data scripts are built. Both must outlive write().
  void add_atlases(std::vector<const Thumbnail*>& thumbnails, std::function<void(std::size_t n)> release);
  // Called after the files are written and before the data scripts: the removal of what
  // a page's own kind of stale file is.
  void add_cleanup(std::function<void()> cleanup);
  // A data script, written after everything else; whole, or streamed as it is built.
  void add_data_script(const std::filesystem::path& name, std::function<std::string()> text);
  void add_streamed_data_script(const std::filesystem::path& name,
                                std::function<bool(const audit::TextSink&)> produce);

  // Writes the page: its thumbs/ folder, the files, then the cleanups and the removal of
  // atlases beyond this run's count, then the data scripts.
  Result write();

 private:
  struct File {
    std::filesystem::path name;
    WriteFile write;
  };

  std::filesystem::path dir_;
  std::vector<DatPaths> worlds_;
  std::vector<File> files_;
  std::vector<File> data_scripts_;
  std::vector<std::function<void()>> cleanups_;
  std::size_t atlases_ = 0;
};

}  // namespace quillfen::tool
