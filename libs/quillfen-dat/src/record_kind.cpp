// The id conventions as record kinds and their names.
#include "quillfen/dat/record_kind.hpp"

#include <fmt/format.h>

#include "quillfen/dat/ids.hpp"

namespace quillfen::dat {

// Any value other than DatKind::Portal is named "cell", so the function has only these two
// results.
std::string_view dat_name(DatKind dat) { return dat == DatKind::Portal ? "portal" : "cell"; }

// Cell DAT ids are sorted by their cell part: the landblock info slot comes first, then interior
// cells, and anything else is Unknown. Portal DAT ids are sorted by their type byte alone.
RecordKind record_kind(DatKind dat, std::uint32_t id) {
  if (dat == DatKind::Cell) {
    if (ids::cell_of(id) == ids::kLandblockInfoCell) return RecordKind::LandblockInfo;
    return ids::is_interior_cell(id) ? RecordKind::EnvCell : RecordKind::Unknown;
  }
  // A type byte with no enumerator matches no case and falls through to the Unknown return below.
  switch (static_cast<ids::RecordType>(ids::type_byte(id))) {
    case ids::RecordType::GfxObj: return RecordKind::GfxObj;
    case ids::RecordType::SetupModel: return RecordKind::SetupModel;
    case ids::RecordType::Palette: return RecordKind::Palette;
    case ids::RecordType::SurfaceTexture: return RecordKind::SurfaceTexture;
    case ids::RecordType::Texture: return RecordKind::Texture;
    case ids::RecordType::Surface: return RecordKind::Surface;
  }
  return RecordKind::Unknown;
}

std::string_view record_kind_name(RecordKind kind) {
  switch (kind) {
    case RecordKind::GfxObj: return "GfxObj";
    case RecordKind::SetupModel: return "SetupModel";
    case RecordKind::Palette: return "Palette";
    case RecordKind::SurfaceTexture: return "SurfaceTexture";
    case RecordKind::Texture: return "Texture";
    case RecordKind::Surface: return "Surface";
    case RecordKind::LandblockInfo: return "LandblockInfo";
    case RecordKind::EnvCell: return "EnvCell";
    // Unknown breaks out of the switch so that it, and any value outside the enumerators, shares
    // the final "unknown" return.
    case RecordKind::Unknown: break;
  }
  return "unknown";
}

std::string record_type_name(DatKind dat, std::uint32_t id) {
  const RecordKind kind = record_kind(dat, id);
  // An unrecognised id keeps its type byte in the name as two upper-case hex digits, so a type
  // byte of 0x7F gives "unknown-7F". Cell DAT ids use the same byte.
  if (kind == RecordKind::Unknown) return fmt::format("unknown-{:02X}", ids::type_byte(id));
  return std::string(record_kind_name(kind));
}

}  // namespace quillfen::dat
