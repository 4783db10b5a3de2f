// Candidates are the runs of equal hashes among the index positions; each run is split
// into the classes whose bytes are really equal, on the executor, one run a task. A run
// almost always holds one class: a second needs two different files with one hash.
#include "check_duplicates.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit::check_detail {
namespace {

using dat::DatFileEntry;

// The positions that share a hash with another, as runs of ascending positions.
std::vector<std::vector<std::uint32_t>> runs_of_equal_hashes(
    const RecordGraph& graph, const std::function<std::optional<std::uint64_t>(const PortalRecord&)>& hash_of) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> hashed;
  for (std::uint32_t e = 0; e < graph.portal.size(); ++e) {
    if (const auto hash = hash_of(graph.portal[e])) hashed.emplace_back(*hash, e);
  }
  std::sort(hashed.begin(), hashed.end());
  std::vector<std::vector<std::uint32_t>> runs;
  for (std::size_t start = 0; start < hashed.size();) {
    std::size_t end = start + 1;
    while (end < hashed.size() && hashed[end].first == hashed[start].first) ++end;
    if (end - start > 1) {
      auto& run = runs.emplace_back();
      for (std::size_t i = start; i < end; ++i) run.push_back(hashed[i].second);
    }
    start = end;
  }
  return runs;
}

// Splits a run into the classes whose contents compare equal, in ascending position;
// `contents` gives what to compare (nothing when it cannot be had again).
template <class Contents>
std::vector<std::vector<std::uint32_t>> equal_classes(const std::vector<std::uint32_t>& run,
                                                      const std::function<std::optional<Contents>(std::uint32_t)>& contents) {
  std::vector<std::pair<Contents, std::vector<std::uint32_t>>> classes;
  for (const std::uint32_t e : run) {
    auto mine = contents(e);
    if (!mine) continue;
    const auto same = std::find_if(classes.begin(), classes.end(), [&](const auto& c) { return c.first == *mine; });
    if (same != classes.end()) {
      same->second.push_back(e);
    } else {
      classes.emplace_back(std::move(*mine), std::vector<std::uint32_t>{e});
    }
  }
  std::vector<std::vector<std::uint32_t>> groups;
  for (auto& [unused, members] : classes) {
    if (members.size() > 1) groups.push_back(std::move(members));
  }
  return groups;
}

Finding duplicate_finding(CheckRule rule, Severity severity, std::span<const DatFileEntry> entries,
                          const std::vector<std::uint32_t>& group) {
  Finding finding;
  finding.rule = rule;
  finding.severity = severity;
  finding.dat = dat::DatKind::Portal;
  finding.id = entries[group.front()].id;
  std::uint64_t wasted = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    finding.group.push_back(entries[group[i]].id);
    if (i > 0) wasted += entries[group[i]].size;
  }
  finding.wasted_bytes = wasted;
  return finding;
}

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const Image&) const = default;
};

// The groups of each run, found on the executor, then filed in run order.
template <class Contents>
void add_groups(RecordGraph& graph, std::span<const DatFileEntry> entries, CheckRule rule, Severity severity,
                const std::vector<std::vector<std::uint32_t>>& runs,
                const std::function<std::optional<Contents>(std::uint32_t)>& contents, Executor& executor) {
  std::vector<std::vector<std::vector<std::uint32_t>>> groups(runs.size());
  executor.for_each(runs.size(), [&](std::size_t r) { groups[r] = equal_classes<Contents>(runs[r], contents); });
  for (const auto& of_run : groups) {
    for (const auto& group : of_run) {
      graph.portal[group.front()].findings.push_back(duplicate_finding(rule, severity, entries, group));
    }
  }
}

}  // namespace

void add_duplicate_findings(RecordGraph& graph, const dat::DatDatabase& portal, Executor& executor) {
  const auto entries = portal.files().entries();
  const auto file_runs = runs_of_equal_hashes(graph, [](const PortalRecord& r) { return r.file_hash; });
  const std::function<std::optional<std::vector<std::uint8_t>>(std::uint32_t)> file_bytes =
      [&](std::uint32_t e) -> std::optional<std::vector<std::uint8_t>> {
    auto bytes = portal.get_file(entries[e].id);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
  };
  add_groups(graph, entries, CheckRule::DuplicateFile, Severity::Info, file_runs, file_bytes, executor);

  const auto image_runs = runs_of_equal_hashes(graph, [](const PortalRecord& r) { return r.image_hash; });
  const std::function<std::optional<Image>(std::uint32_t)> image = [&](std::uint32_t e) -> std::optional<Image> {
    // These converted once already within the run's budget; converting them again is
    // bounded by that.
    PixelBudget unbounded(UINT64_MAX);
    const auto source = read_texture_source(entries[e].id, portal, unbounded);
    if (!source) return std::nullopt;
    auto converted = convert_texture(*source);
    if (!converted) return std::nullopt;
    return Image{converted->width, converted->height, std::move(converted->pixels)};
  };
  add_groups(graph, entries, CheckRule::DuplicateImage, Severity::Warning, image_runs, image, executor);
}

}  // namespace quillfen::audit::check_detail
