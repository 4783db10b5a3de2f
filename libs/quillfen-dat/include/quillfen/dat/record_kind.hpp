// Which record a file id names, by the id conventions of its DAT: in the portal DAT the
// top byte, in the cell DAT the cell number. Listings, checks and diffs name files by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillfen::dat {

enum class DatKind : std::uint8_t { Portal, Cell };

enum class RecordKind : std::uint8_t {
  GfxObj,
  SetupModel,
  Palette,
  SurfaceTexture,
  Texture,
  Surface,
  LandblockInfo,
  EnvCell,
  Unknown,  // an id whose type the conventions do not name
};

// "portal" or "cell".
std::string_view dat_name(DatKind dat);

RecordKind record_kind(DatKind dat, std::uint32_t id);

// The record's type name ("GfxObj", "LandblockInfo", ...); for an id of no known type,
// "unknown-" and the id's top byte as two upper-case hexadecimal digits.
std::string record_type_name(DatKind dat, std::uint32_t id);

// The name of a known kind ("Unknown" has none of its own: see record_type_name).
std::string_view record_kind_name(RecordKind kind);

}  // namespace quillfen::dat
