// The `quillfen` command's ls, show and export on an arbitrary portal and cell DAT pair,
// through the calls the program makes. Every listing line and every document shown must
// be valid JSON; a record that cannot be shown must say why; the export's index must be
// valid JSON whose written entries name files that exist, on two threads.
#include <tbb/task_arena.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <unistd.h>

#include "quillfen-command/export_command.hpp"
#include "quillfen-command/ls_command.hpp"
#include "quillfen-command/show_command.hpp"
#include "support/memory_file.hpp"
#include "tool-support/console_lines.hpp"

namespace {

using namespace quillfen;
namespace fs = std::filesystem;

// Ids shown per DAT: enough to reach every record of a small pair.
constexpr std::size_t kShownPerDat = 48;

// Aborting makes the fuzzer record the input as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

// run_ls writes into a memory stream. fclose must come first because it updates `text` and `size`,
// and the text is copied before it is freed.
std::string listing(const cmd::LsOptions& options) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  check(run_ls(options, out, false).has_value());
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Each newline-terminated line must be a JSON document; text after the last newline is not
// checked. With summary set, the whole output must be one document.
void check_ls(const tool::DatPaths& paths) {
  cmd::LsOptions options;
  options.paths = paths;
  options.json = true;
  const std::string lines = listing(options);
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    check(nlohmann::json::accept(std::string_view(lines).substr(start, end - start)));
  }
  options.summary = true;
  check(nlohmann::json::accept(listing(options)));
}

// Shows at most the first kShownPerDat entries of each DAT, in both plain and full JSON. Only
// portal Surface records are resolved. A success must end with a newline and be JSON; a failure
// must carry a non-empty message.
void check_show(const tool::DatPaths& paths, const dat::DatDatabase& database, dat::DatKind kind) {
  std::size_t shown = 0;
  for (const dat::DatFileEntry& entry : database.files()) {
    if (shown++ == kShownPerDat) break;
    for (const bool full : {false, true}) {
      cmd::ShowOptions options;
      options.paths = paths;
      options.id = entry.id;
      options.dat = kind == dat::DatKind::Portal ? cmd::DatChoice::Portal : cmd::DatChoice::Cell;
      options.json.full = full;
      options.resolve = kind == dat::DatKind::Portal && dat::record_kind(kind, entry.id) == dat::RecordKind::Surface;
      const auto document = cmd::show_document(options);
      if (document) {
        check(document->ends_with("\n") && nlohmann::json::accept(*document));
      } else {
        check(!document.error().message.empty());
      }
    }
  }
}

// The directory is cleared first so index.json comes from this run. The two-thread arena is static
// and built once. Entries whose "file" is not a string go unchecked, but an entry without "file"
// must have a "reason".
void check_export(const tool::DatPaths& paths, const fs::path& out_dir) {
  std::error_code ignored;
  fs::remove_all(out_dir, ignored);
  cmd::ExportOptions options;
  options.paths = paths;
  options.out_dir = out_dir;
  options.surfaces.kind = cmd::SurfaceChoice::Kind::All;
  options.textures.kind = cmd::TextureChoice::Kind::All;
  options.jobs = 2;
  options.quiet = true;
  tool::Console console(stderr, true);
  static tbb::task_arena arena(2);
  std::expected<void, tool::RunError> exported;
  arena.execute([&] { exported = run_export(options, console); });
  check(exported.has_value());
  std::FILE* file = std::fopen((out_dir / "index.json").c_str(), "rb");
  check(file != nullptr);
  const auto index = nlohmann::json::parse(file, nullptr, false);
  std::fclose(file);
  check(!index.is_discarded());
  for (const char* list : {"surfaces", "textures"}) {
    for (const auto& entry : index[list]) {
      if (entry.contains("file") && entry["file"].is_string()) check(fs::exists(out_dir / entry["file"].get<std::string>()));
      if (!entry.contains("file")) check(entry.contains("reason"));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static files are reused for every input. The output directory carries the process id, so
  // fuzzing processes running at once do not share it.
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;
  static const fs::path out_dir = fs::temp_directory_path() / ("quillfen-command-fuzz-" + std::to_string(::getpid()));

  // The input is laid out as command_input writes it: a split point, then the portal and cell
  // DATs. A pair either DAT of which fails to open is not an error and returns 0.
  const auto [portal_bytes, cell_bytes] = fuzz::split_input(std::span(data, size));
  portal_file.assign(portal_bytes);
  cell_file.assign(cell_bytes);
  const auto portal = dat::DatDatabase::open(portal_file.path());
  if (!portal) return 0;
  const auto cell = dat::DatDatabase::open(cell_file.path());
  if (!cell) return 0;
  const tool::DatPaths paths{portal_file.path(), cell_file.path()};

  check_ls(paths);
  check_show(paths, *portal, dat::DatKind::Portal);
  check_show(paths, *cell, dat::DatKind::Cell);
  check_export(paths, out_dir);
  std::error_code ignored;
  fs::remove_all(out_dir, ignored);
  return 0;
}
