// The outputs are independent, so they are built and written as parallel jobs; the
// error reported is the first in the summary's order, whatever the timing.
#include "world-audit/world_outputs.hpp"

#include <array>

#include "tool-support/parallel_jobs.hpp"
#include "tool-support/png_writer.hpp"
#include "tool-support/version.hpp"
#include "tool-support/write_output.hpp"
#include "world-audit/world_maps.hpp"

namespace quillfen::world {
namespace {

using Result = std::expected<void, tool::RunError>;

// Writes the image as a three-channel PNG of the map's width and height, straight from its rgb
// buffer.
Result write_map(const std::filesystem::path& path, const MapImage& map) {
  return tool::write_png(path, map.width, map.height, tool::PngChannels::Rgb, map.rgb);
}

}  // namespace

// Five independent jobs, each capturing the caller's arguments by reference. The maps are also
// rendered inside their jobs, so they are drawn in parallel with the documents. The surfaces
// document alone is given the executor, for its own parallel work inside its job.
Result write_world_outputs(const std::filesystem::path& out_dir, const audit::WorldAudit& world,
                           const audit::WorldSummary& summary, const audit::AuditedPaths& paths,
                           audit::Executor& executor) {
  const std::array<tool::Job, 5> jobs{
      [&] {
        return tool::write_streamed_output(out_dir / audit::kWorldDoc, [&](const audit::TextSink& sink) {
          return audit::write_world_doc(summary, paths, tool::project_version(), sink);
        });
      },
      [&] {
        return tool::write_streamed_output(out_dir / audit::kSurfacesDoc, [&](const audit::TextSink& sink) {
          return audit::write_surfaces_doc(world, sink, executor);
        });
      },
      [&] {
        return tool::write_streamed_output(out_dir / audit::kWarningsDoc, [&](const audit::TextSink& sink) {
          return audit::write_warnings_doc(world, sink);
        });
      },
      [&] { return write_map(out_dir / kMaterialMap, material_map(summary)); },
      [&] { return write_map(out_dir / kColourMap, colour_map(summary)); },
  };
  return tool::run_jobs(jobs);
}

// The directory is made first so that every document has somewhere to go. Its error is ignored
// here, and only the results of the document writes are returned.
Result write_landblock_docs(const std::filesystem::path& out_dir, const audit::WorldAudit& world,
                            const audit::AuditedPaths& paths) {
  std::error_code ignored;
  std::filesystem::create_directories(out_dir / audit::kLandblockDocsDir, ignored);
  // Each landblock's document is built, serialised and written independently of the others. Its
  // file is named by the landblock's key, not by its index.
  return tool::run_indexed_jobs(world.landblocks.size(), [&](std::size_t i) {
    const std::string text = audit::serialize_audit_doc(audit::landblock_doc(world, i, paths));
    return tool::write_output(audit::landblock_doc_path(out_dir, world.landblocks[i].key), text);
  });
}

}  // namespace quillfen::world
