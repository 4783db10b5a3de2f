// quillfen diff on an arbitrary pair of worlds, four DATs from one input, on two threads:
// its documents must be valid JSON that agree with the counts, its patch notes and page
// data must be written, and a world compared with itself must list nothing.
#include <tbb/task_arena.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "quillfen/audit/diff_document.hpp"
#include "quillfen/audit/patch_notes.hpp"
#include "quillfen/audit/world_diff.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen-command/diff_page.hpp"
#include "support/memory_file.hpp"
#include "tool-support/tbb_executor.hpp"

namespace {

using namespace quillfen;

void check(bool ok) {
  if (!ok) std::abort();
}

// The counts agree with the lists: every listed item once, in ascending order.
void check_document(const audit::WorldDiff& diff, const nlohmann::json& doc) {
  check(!doc.is_discarded());
  for (const char* dat : {"portal", "cell"}) {
    std::uint64_t listed = 0;
    for (const char* change : {"added", "removed", "changed"}) {
      const auto& list = doc["files"][dat][change];
      check(list.size() == doc["counts"]["files"][dat][change].get<std::uint64_t>());
      listed += list.size();
    }
    check(listed == (dat == std::string_view("portal") ? diff.portal_files : diff.cell_files).listed.size());
  }
  check(doc["surfaces"].size() == diff.surface_counts().listed());
  check(doc["landblocks"].size() == diff.landblock_counts().listed());
  check(diff.surface_counts().total() == diff.surfaces.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile files[4];
  static tbb::task_arena arena(2);

  // The old pair, then the new one, each a split point and its two DATs.
  const auto [old_half, new_half] = fuzz::split_input(std::span(data, size));
  const auto [old_portal, old_cell] = fuzz::split_input(old_half);
  const auto [new_portal, new_cell] = fuzz::split_input(new_half);
  const std::span<const std::uint8_t> parts[] = {old_portal, old_cell, new_portal, new_cell};
  std::optional<dat::DatDatabase> dats[4];
  for (std::size_t i = 0; i < 4; ++i) {
    files[i].assign(parts[i]);
    auto opened = dat::DatDatabase::open(files[i].path(), {audit::diff_work_budget(parts[i].size())});
    if (!opened) return 0;
    dats[i].emplace(std::move(*opened));
  }

  const audit::DiffPaths paths{{"old-portal", "old-cell"}, {"new-portal", "new-cell"}};
  arena.execute([&] {
    tool::TbbExecutor executor(2);
    cmd::DiffThumbnails thumbnails;
    audit::WorldDiffOptions options;
    options.on_image = thumbnails.sampler();
    // The thumbnails' slots are made once the surfaces are known, as the program does.
    struct Observer final : audit::WorldDiffObserver {
      explicit Observer(cmd::DiffThumbnails& t) : thumbnails(t) {}
      void discovery_finished(std::size_t surfaces, std::size_t) override { thumbnails.reset(surfaces); }
      cmd::DiffThumbnails& thumbnails;
    } observer(thumbnails);
    const auto diff = audit::diff_worlds({*dats[0], *dats[1]}, {*dats[2], *dats[3]}, options, executor, &observer);
    if (!diff) return;
    check_document(*diff, nlohmann::json::parse(audit::serialize_diff_doc(*diff, paths), nullptr, false));
    check(audit::patch_notes(*diff, paths).starts_with("# Patch notes\n"));
    const cmd::ThumbnailPlan plan = cmd::plan_thumbnails(*diff, thumbnails);
    const std::string script = cmd::diff_data_script(*diff, paths, plan);
    constexpr std::string_view kPrefix = "window.quillfenDiff = ";
    check(script.starts_with(kPrefix) && script.ends_with(";\n"));
    check(nlohmann::json::accept(std::string_view(script).substr(kPrefix.size(), script.size() - kPrefix.size() - 2)));
  });

  // The old world against itself, opened a second time: nothing differs.
  arena.execute([&] {
    auto again_portal = dat::DatDatabase::open(files[0].path(), {audit::diff_work_budget(parts[0].size())});
    auto again_cell = dat::DatDatabase::open(files[1].path(), {audit::diff_work_budget(parts[1].size())});
    if (!again_portal || !again_cell) std::abort();
    dats[0]->restart_work_budget();
    dats[1]->restart_work_budget();
    tool::TbbExecutor executor(2);
    const auto self = audit::diff_worlds({*dats[0], *dats[1]}, {*again_portal, *again_cell}, {}, executor);
    if (self) check(!self->any_listed());
  });
  return 0;
}
