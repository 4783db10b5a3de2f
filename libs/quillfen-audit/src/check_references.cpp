// A reference is checked once per distinct field and target of its record: a cell that
// names one missing surface a hundred times is one finding, not a hundred.
#include "check_references.hpp"

#include <algorithm>

#include "quillfen/dat/ids.hpp"

namespace quillfen::audit::check_detail {
namespace {

namespace ids = dat::ids;

// Sorts ascending and drops repeats, so {5, 2, 5} becomes {2, 5}.
void sort_unique(std::vector<std::uint32_t>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

bool is_reference(RefField field, std::uint32_t target) { return target != 0 || field == RefField::TexturePalette; }

bool fits_field(RefField field, std::uint32_t target) {
  switch (field) {
    case RefField::LandblockObjects:
    case RefField::LandblockBuildings:
    case RefField::CellObjects:
      // The three placement fields take either of two model types, so an id whose top byte names
      // either one fits.
      return ids::has_type(target, ids::RecordType::GfxObj) || ids::has_type(target, ids::RecordType::SetupModel);
    // A part never gets a wrong-type finding: it is looked up and, when present, followed whatever
    // its top byte.
    case RefField::SetupParts: return true;
    case RefField::CellSurfaces:
    case RefField::GfxObjSurfaces: return ids::has_type(target, ids::RecordType::Surface);
    case RefField::SurfaceTexture: return ids::has_type(target, ids::RecordType::SurfaceTexture);
    case RefField::SurfacePalette:
    case RefField::TexturePalette: return ids::has_type(target, ids::RecordType::Palette);
    case RefField::TextureList: return ids::has_type(target, ids::RecordType::Texture);
  }
  // Reached only by a value that no case names; such a field fits nothing, so its targets become
  // wrong-type findings.
  return false;
}

// Grouped like fits_field's cases, so a wrong-type finding names the types that check accepted
// (SetupParts, which accepts any id, reads "GfxObj").
std::string_view field_target_type(RefField field) {
  switch (field) {
    case RefField::LandblockObjects:
    case RefField::LandblockBuildings:
    case RefField::CellObjects: return "GfxObj or SetupModel";
    case RefField::SetupParts: return "GfxObj";
    case RefField::CellSurfaces:
    case RefField::GfxObjSurfaces: return "Surface";
    case RefField::SurfaceTexture: return "SurfaceTexture";
    case RefField::SurfacePalette:
    case RefField::TexturePalette: return "Palette";
    case RefField::TextureList: return "Texture";
  }
  return "unknown";
}

Severity missing_reference_severity(RefField field) {
  return field == RefField::SurfacePalette ? Severity::Warning : Severity::Error;
}

void check_references(dat::DatKind dat, std::uint32_t id, std::vector<Reference>& references,
                      const dat::FileIndex& portal, std::vector<Finding>& findings,
                      std::vector<std::uint32_t>& followed) {
  // Reference orders by field, then target, so sort and unique leave each field-and-target pair
  // once: a hundred copies of one missing surface give one finding.
  std::sort(references.begin(), references.end());
  references.erase(std::unique(references.begin(), references.end()), references.end());
  // Entries before this mark belong to earlier records and are left as they are; only this call's
  // tail is tidied below.
  const std::size_t followed_before = followed.size();
  for (const Reference& ref : references) {
    if (!is_reference(ref.field, ref.target)) continue;
    const auto finding = [&](CheckRule rule, Severity severity) {
      findings.push_back(Finding{rule, severity, dat, id, {}, ref.field, ref.target, {}, {}, {}, std::nullopt});
    };
    // A wrong-type target is neither looked up nor followed.
    if (!fits_field(ref.field, ref.target)) {
      finding(CheckRule::WrongTypeReference, Severity::Warning);
      continue;
    }
    const dat::DatFileEntry* entry = portal.find(ref.target);
    if (entry == nullptr) {
      finding(CheckRule::MissingReference, missing_reference_severity(ref.field));
      continue;
    }
    // The index position is the entry's offset in entries(), so find must hand back a pointer into
    // that same array.
    followed.push_back(static_cast<std::uint32_t>(entry - portal.entries().data()));
  }
  // Two fields can name one target, so the tail is sorted and deduplicated on its own: a tail {9,
  // 4, 9} after {7} gives {7, 4, 9}.
  if (followed.size() > followed_before) {
    std::vector<std::uint32_t> mine(followed.begin() + static_cast<std::ptrdiff_t>(followed_before), followed.end());
    sort_unique(mine);
    followed.resize(followed_before);
    followed.insert(followed.end(), mine.begin(), mine.end());
  }
}

}  // namespace quillfen::audit::check_detail
