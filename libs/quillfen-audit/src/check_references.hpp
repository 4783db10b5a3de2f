// The field table of the check: which record type each reference field names, whether an
// id is a reference at all, and what the portal DAT's index says of the id it names.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "quillfen/audit/check.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit::check_detail {

// One reference as a record holds it: the field and the id it names.
struct Reference {
  RefField field = RefField::GfxObjSurfaces;
  std::uint32_t target = 0;

  auto operator<=>(const Reference&) const = default;
};

// Whether `target` in `field` is a reference: the id 0 never is, except in
// default_palette_id, which the conversion looks up whatever its value.
bool is_reference(RefField field, std::uint32_t target);

// Whether the top byte of `target` is of the type `field` names. A SetupModel's part is
// read as a GfxObj whatever its top byte, so every part is of its field's type.
bool fits_field(RefField field, std::uint32_t target);

// The type `field` names, in words: "GfxObj or SetupModel", "Surface", ...
std::string_view field_target_type(RefField field);

// orig_palette_id is only stored (paletted textures name their own palette), so its
// missing target is a warning; every other missing target is an error.
Severity missing_reference_severity(RefField field);

// Checks the distinct references of record `id` (held in `dat`) against the portal
// index: a finding for each that names an id of the wrong type or one the portal DAT
// does not hold, into `findings`; the index position of each target that reach follows
// (present and of the field's type), ascending and without repeats, into `followed`.
// `references` is sorted and left without repeats.
void check_references(dat::DatKind dat, std::uint32_t id, std::vector<Reference>& references,
                      const dat::FileIndex& portal, std::vector<Finding>& findings,
                      std::vector<std::uint32_t>& followed);

}  // namespace quillfen::audit::check_detail
