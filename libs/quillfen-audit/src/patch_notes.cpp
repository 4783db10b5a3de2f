// Writing the patch notes: a Markdown document of a few headed lists. The paths come from
// the command line and may hold any bytes, so they are written as code spans of valid
// UTF-8 with no line breaks.
#include "quillfen/audit/patch_notes.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/json_writer.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::audit {
namespace {

using dat::surface_classify::display_name;

// `text` on one line of valid UTF-8: control characters become '?'.
std::string one_line(std::string_view text) {
  // Invalid UTF-8 is repaired before the control-character pass, so the loop below works on the
  // final bytes.
  std::string clean;
  append_valid_utf8(clean, text);
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so this byte-wise test only
  // replaces ASCII controls such as newline, tab, CR and DEL, and never splits a character. The
  // cast keeps high bytes from reading as negative where char is signed.
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return clean;
}

// `text` as a Markdown code span whose fence is one backtick longer than the longest run
// of them inside.
std::string code_span(std::string_view text) {
  // The fence is measured on the cleaned text, because that is the text that ends up between the
  // fences.
  const std::string clean = one_line(text);
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : clean) {
    // Any other character resets the count. For "a``b`" the runs are 2 then 1, so longest is 2 and
    // the fence is three backticks.
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  // A span that starts or ends with a backtick needs a space inside its fence.
  const bool pad = !clean.empty() && (clean.front() == '`' || clean.back() == '`');
  // For "`x", longest is 1, the fence is "``" and pad is set, giving "`` `x ``". Markdown strips
  // one space on each side, so the span shows "`x".
  return fence + (pad ? " " : "") + clean + (pad ? " " : "") + fence;
}

// A side with no audit result is shown as "failing" rather than as a category.
std::string category_of(const SurfaceOutcome& side) {
  return side.audit ? std::string(display_name(side.audit->category)) : "failing";
}

// A decoded surface: "Stone, 128 x 128"; a failing one: its reason.
std::string described(const SurfaceOutcome& side) {
  // Failure text can hold arbitrary bytes, so it is flattened like the paths.
  if (!side.audit) return one_line(side.failure);
  return fmt::format("{}, {} x {}", display_name(side.audit->category), side.audit->width, side.audit->height);
}

class Notes {
 public:
  // cap_ limits how many items each list shows, not how many it counts.
  explicit Notes(std::size_t cap) : cap_(cap) {}

  // Each call adds exactly one newline-terminated line, so line("") writes a blank line.
  void line(std::string_view text) {
    text_ += text;
    text_ += '\n';
  }

  // A headed list of `items`, each "- " and its text; capped.
  void list(std::string_view heading, const std::vector<std::string>& items) {
    // An empty list writes nothing, not even its heading. The heading counts every item, not just
    // the shown ones: with a cap of 50 and 73 items, it says 73, shows 50 lines, then "- and 23
    // more".
    if (items.empty()) return;
    line("");
    line(fmt::format("## {} ({})", heading, items.size()));
    line("");
    const std::size_t shown = std::min(items.size(), cap_);
    for (std::size_t i = 0; i < shown; ++i) line("- " + items[i]);
    if (shown < items.size()) line(fmt::format("- and {} more: see {}", items.size() - shown, kDiffDoc));
  }

  // This moves the text out, so it belongs once at the end; later lines would start from a
  // moved-from string.
  std::string take() { return std::move(text_); }

 private:
  std::size_t cap_;
  std::string text_;
};

// The column order must match the header row written in write_totals.
std::string totals_row(std::string_view name, const ChangeCounts& counts) {
  return fmt::format("| {} | {} | {} | {} | {} |", name, counts.count(ChangeClass::Added),
                     counts.count(ChangeClass::Removed), counts.count(ChangeClass::Changed),
                     counts.count(ChangeClass::Unchanged));
}

void write_totals(Notes& notes, const WorldDiff& diff) {
  notes.line("## Totals");
  notes.line("");
  notes.line("| | Added | Removed | Changed | Unchanged |");
  // The number columns are right-aligned.
  notes.line("|---|---:|---:|---:|---:|");
  notes.line(totals_row("Portal files", diff.portal_files.counts));
  notes.line(totals_row("Cell files", diff.cell_files.counts));
  notes.line(totals_row("Landblocks", diff.landblock_counts()));
  notes.line("");
  const SurfaceCounts surfaces = diff.surface_counts();
  std::string line = "Surfaces:";
  // The Unchanged entry ends the sentence with a period, and every other class gets a comma.
  for (const SurfaceClass change : kSurfaceClasses) {
    line += fmt::format(" {} {}{}", surfaces.count(change), surface_class_name(change),
                        change == SurfaceClass::Unchanged ? "." : ",");
  }
  notes.line(line);
}

// Items keep the order of diff.surfaces, and each is the surface id followed by whatever `reason`
// returns for it.
std::vector<std::string> surfaces_where(const WorldDiff& diff, const std::function<bool(const SurfaceDiff&)>& keep,
                                        const std::function<std::string(const SurfaceDiff&)>& reason) {
  std::vector<std::string> items;
  for (const SurfaceDiff& surface : diff.surfaces) {
    if (keep(surface)) items.push_back(fmt::format("{}: {}", id_text(surface.id), reason(surface)));
  }
  return items;
}

std::string dominant_text(const std::optional<SurfaceCategory>& category) {
  return category ? std::string(display_name(*category)) : "nothing decodes";
}

// What happened to a landblock's surfaces: "2 lost, 3 changed, 1 now-failing".
std::string landblock_reason(const LandblockDiff& landblock) {
  // Gained and lost come first. Then each surface class with a non-empty bucket is added in
  // kSurfaceClasses order, with buckets indexed by the class's enum value. If every bucket is
  // empty, the result is an empty string.
  std::vector<std::string> parts;
  if (!landblock.gained.empty()) parts.push_back(fmt::format("{} gained", landblock.gained.size()));
  if (!landblock.lost.empty()) parts.push_back(fmt::format("{} lost", landblock.lost.size()));
  for (const SurfaceClass change : kSurfaceClasses) {
    const auto& kept = landblock.surfaces[static_cast<std::size_t>(change)];
    if (!kept.empty()) parts.push_back(fmt::format("{} {}", kept.size(), surface_class_name(change)));
  }
  return fmt::format("{}", fmt::join(parts, ", "));
}

}  // namespace

// The notes contain the title, both worlds' paths as code spans and the totals table. They may add
// an incomplete note, and then either "Nothing changed." or the headed lists, each of which is
// capped by list_cap.
std::string patch_notes(const WorldDiff& diff, const DiffPaths& paths, std::size_t list_cap) {
  Notes notes(list_cap);
  notes.line("# Patch notes");
  notes.line("");
  notes.line(fmt::format("- Old world: {} and {}", code_span(paths.old_world.portal_dat.native()),
                         code_span(paths.old_world.cell_dat.native())));
  notes.line(fmt::format("- New world: {} and {}", code_span(paths.new_world.portal_dat.native()),
                         code_span(paths.new_world.cell_dat.native())));
  notes.line("");
  write_totals(notes, diff);
  // A refused budget is reported, but the totals and lists that were computed are still written.
  if (diff.budget_refusal) {
    notes.line("");
    notes.line(fmt::format("Incomplete: {}; the files it refused were skipped.", one_line(*diff.budget_refusal)));
  }
  // The totals table is written even when nothing is listed; only the lists are skipped.
  if (!diff.any_listed()) {
    notes.line("");
    notes.line("Nothing changed.");
    return notes.take();
  }

  std::vector<std::string> landblocks;
  for (const LandblockDiff& landblock : diff.landblocks) {
    // A landblock whose surfaces changed but whose dominant material stayed the same is not listed
    // here.
    if (landblock.change != ChangeClass::Changed || landblock.old_dominant == landblock.new_dominant) continue;
    landblocks.push_back(fmt::format("{}: {} → {} (surfaces: {})", key_text(landblock.key),
                                     dominant_text(landblock.old_dominant), dominant_text(landblock.new_dominant),
                                     landblock_reason(landblock)));
  }
  notes.list("Landblocks whose dominant material changed", landblocks);
  notes.list("Surfaces whose category changed",
             surfaces_where(
                 diff,
                 [](const SurfaceDiff& s) {
                   // Both sides must have decoded, so a Changed surface with a failing side never
                   // appears in this list. Only differing categories between two decoded sides
                   // count.
                   return s.change == SurfaceClass::Changed && s.old_side->audit && s.new_side->audit &&
                          s.old_side->audit->category != s.new_side->audit->category;
                 },
                 [](const SurfaceDiff& s) {
                   return fmt::format("{} → {}", category_of(*s.old_side), category_of(*s.new_side));
                 }));
  notes.list("Surfaces added", surfaces_where(
                                   diff, [](const SurfaceDiff& s) { return s.change == SurfaceClass::Added; },
                                   [](const SurfaceDiff& s) { return "new: " + described(*s.new_side); }));
  notes.list("Surfaces removed", surfaces_where(
                                     diff, [](const SurfaceDiff& s) { return s.change == SurfaceClass::Removed; },
                                     [](const SurfaceDiff& s) { return "was " + described(*s.old_side); }));
  notes.list("Surfaces now failing",
             surfaces_where(
                 diff, [](const SurfaceDiff& s) { return s.change == SurfaceClass::NowFailing; },
                 [](const SurfaceDiff& s) {
                   // The new side's failure comes first, followed by what the old side decoded to.
                   return fmt::format("{} (was {})", one_line(s.new_side->failure), described(*s.old_side));
                 }));
  notes.list("Surfaces fixed", surfaces_where(
                                   diff, [](const SurfaceDiff& s) { return s.change == SurfaceClass::Fixed; },
                                   [](const SurfaceDiff& s) {
                                     // This mirrors the now-failing entry, with the decoded new
                                     // side first and the old failure after it.
                                     return fmt::format("now {} (failed: {})", described(*s.new_side),
                                                        one_line(s.old_side->failure));
                                   }));
  return notes.take();
}

}  // namespace quillfen::audit
