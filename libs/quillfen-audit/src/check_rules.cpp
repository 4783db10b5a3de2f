// The names of the check's rules, severities and fields, the findings' order and the
// report's counts.
#include <algorithm>
#include <array>
#include <tuple>

#include "quillfen/audit/check.hpp"

#include <fmt/format.h>

#include "check_references.hpp"

namespace quillfen::audit {
namespace {

// Every rule, listed in the byte order of its name, as check_rules hands them out.
constexpr std::array<CheckRule, kCheckRuleCount> kRules = {
    CheckRule::DuplicateFile, CheckRule::DuplicateImage,   CheckRule::EmptyTextureList,
    CheckRule::MissingReference, CheckRule::UnconvertibleTexture, CheckRule::Unreached,
    CheckRule::UnreadableRecord, CheckRule::WrongTypeReference,
};

// Indexed by Severity's value, so info, warning and error must be 0, 1 and 2; severity_name's at
// throws for anything past 2.
constexpr std::array<std::string_view, 3> kSeverityNames = {"info", "warning", "error"};

// "0x06000100, 0x06000200", as a duplicate's group lists them.
std::string ids_text(const std::vector<std::uint32_t>& ids) {
  std::string text;
  // The separator goes before every id but the first, each in eight uppercase hex digits:
  // {0x06000100, 0x6000200} gives "0x06000100, 0x06000200".
  for (const std::uint32_t id : ids) text += fmt::format("{}0x{:08X}", text.empty() ? "" : ", ", id);
  return text;
}

// Absent fields sort first: a finding without a reference before one with.
std::string_view field_key(const Finding& finding) { return finding.field ? field_name(*finding.field) : ""; }

}  // namespace

std::span<const CheckRule, kCheckRuleCount> check_rules() { return kRules; }

std::string_view rule_name(CheckRule rule) {
  switch (rule) {
    case CheckRule::DuplicateFile: return "duplicate-file";
    case CheckRule::DuplicateImage: return "duplicate-image";
    case CheckRule::EmptyTextureList: return "empty-texture-list";
    case CheckRule::MissingReference: return "missing-reference";
    case CheckRule::UnconvertibleTexture: return "unconvertible-texture";
    case CheckRule::Unreached: return "unreached";
    case CheckRule::UnreadableRecord: return "unreadable-record";
    case CheckRule::WrongTypeReference: return "wrong-type-reference";
  }
  return "unknown";
}

std::string_view severity_name(Severity severity) { return kSeverityNames.at(static_cast<std::size_t>(severity)); }

// The inverse of severity_name, by exact match: "warning" gives Warning, while "Warning" or ""
// gives nullopt.
std::optional<Severity> severity_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kSeverityNames.size(); ++i) {
    if (kSeverityNames[i] == name) return static_cast<Severity>(i);
  }
  return std::nullopt;
}

// Both surfaces fields share "surfaces[]", so the record's type in a description tells them apart,
// and finding_before sees them as the same field.
std::string_view field_name(RefField field) {
  switch (field) {
    case RefField::LandblockObjects: return "objects[].id";
    case RefField::LandblockBuildings: return "buildings[].model_id";
    case RefField::CellSurfaces: return "surfaces[]";
    case RefField::CellObjects: return "objects[].stab_id";
    case RefField::SetupParts: return "parts[]";
    case RefField::GfxObjSurfaces: return "surfaces[]";
    case RefField::SurfaceTexture: return "orig_texture_id";
    case RefField::SurfacePalette: return "orig_palette_id";
    case RefField::TextureList: return "textures[]";
    case RefField::TexturePalette: return "default_palette_id";
  }
  return "unknown";
}

std::string finding_type_name(const Finding& finding) { return dat::record_type_name(finding.dat, finding.id); }

std::string describe_finding(const Finding& finding) {
  const std::string record = fmt::format("{} 0x{:08X}", finding_type_name(finding), finding.id);
  // An absent field prints as empty text and an absent target as 0x00000000.
  const std::string_view field = finding.field ? field_name(*finding.field) : "";
  const std::uint32_t target = finding.target.value_or(0);
  switch (finding.rule) {
    case CheckRule::DuplicateFile:
      // The group holds every id with these bytes, this one included, so a group of three reads
      // "stored 3 times"; the image rule below says "2 other Textures" for the same group.
      return fmt::format("{} is stored {} times, the same bytes under the ids {} ({} bytes wasted)", record,
                         finding.group.size(), ids_text(finding.group), finding.wasted_bytes.value_or(0));
    case CheckRule::DuplicateImage:
      return fmt::format("{} converts to the same image as {} other Textures, ids {} ({} bytes wasted)", record,
                         finding.group.size() - 1, ids_text(finding.group), finding.wasted_bytes.value_or(0));
    case CheckRule::EmptyTextureList: return fmt::format("{} lists no textures", record);
    case CheckRule::MissingReference:
      return fmt::format("{} {} names 0x{:08X}, which the portal DAT does not hold", record, field, target);
    case CheckRule::UnconvertibleTexture: return fmt::format("{} cannot be converted: {}", record, finding.message);
    case CheckRule::Unreached: return fmt::format("{} is reached by no audited landblock", record);
    case CheckRule::UnreadableRecord: return fmt::format("{} cannot be read: {}", record, finding.message);
    case CheckRule::WrongTypeReference: {
      // Every reference targets the portal index, so the target's kind is looked up there whatever
      // DAT holds the record.
      const dat::RecordKind kind = dat::record_kind(dat::DatKind::Portal, target);
      const std::string what = kind == dat::RecordKind::Unknown
                                   ? std::string("an id of no known type")
                                   : fmt::format("a {}", dat::record_kind_name(kind));
      // A finding without a field names "record" as the type that belongs.
      return fmt::format("{} {} names 0x{:08X}, {}, where a {} belongs", record, field, target, what,
                         finding.field ? check_detail::field_target_type(*finding.field) : "record");
    }
  }
  return record;
}

// Fields compare by their names' text, so an absent field's "" sorts first; an absent target sorts
// before any present one, as std::optional orders.
bool finding_before(const Finding& a, const Finding& b) {
  // The rules' enumerators are in byte order of their names.
  return std::forward_as_tuple(a.rule, a.id, field_key(a), a.target, a.dat, a.message) <
         std::forward_as_tuple(b.rule, b.id, field_key(b), b.target, b.dat, b.message);
}

// A linear count over all findings on each call.
std::uint64_t CheckReport::count(CheckRule rule) const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [rule](const Finding& f) { return f.rule == rule; }));
}

std::uint64_t CheckReport::count(Severity severity) const {
  return static_cast<std::uint64_t>(
      std::count_if(findings.begin(), findings.end(), [severity](const Finding& f) { return f.severity == severity; }));
}

// Sums the per-type counts of checked records across both DATs.
std::uint64_t CheckReport::records_total() const {
  std::uint64_t total = 0;
  for (const std::uint64_t n : records_checked) total += n;
  return total;
}

// Relies on Severity ordering info below warning below error; a report with no findings gives
// false.
bool CheckReport::any_at_or_above(Severity threshold) const {
  return std::any_of(findings.begin(), findings.end(), [threshold](const Finding& f) { return f.severity >= threshold; });
}

// Only the Unreached findings of portal Surfaces count; cell records and other types are passed
// over, and ids keep the findings' order.
std::vector<std::uint32_t> unreached_surfaces(const CheckReport& report) {
  std::vector<std::uint32_t> ids;
  for (const Finding& finding : report.findings) {
    if (finding.rule == CheckRule::Unreached && finding.dat == dat::DatKind::Portal &&
        dat::record_kind(dat::DatKind::Portal, finding.id) == dat::RecordKind::Surface) {
      ids.push_back(finding.id);
    }
  }
  return ids;  // the findings of one rule are in id order
}

}  // namespace quillfen::audit
