// Decoding by kind: each kind's own unpack, its result held in the variant.
#include "quillfen/dat/any_record.hpp"

#include <array>

namespace quillfen::dat {
namespace {

// Wraps a kind's own unpack result in AnyRecord, passing its error on unchanged.
template <class Record>
ReadResult<AnyRecord> held(ReadResult<Record> record) {
  if (!record) return std::unexpected(std::move(record).error());
  return AnyRecord(std::move(*record));
}

// kind_of indexes this array by the variant's alternative, so its order must follow AnyRecord's
// alternatives. Unknown is left out, so no lookup here ever yields it.
constexpr std::array kKinds = {RecordKind::GfxObj,  RecordKind::SetupModel,    RecordKind::Palette,
                               RecordKind::SurfaceTexture, RecordKind::Texture, RecordKind::Surface,
                               RecordKind::LandblockInfo,  RecordKind::EnvCell};
// Only the count is checked; a change in order would still compile and mislabel records.
static_assert(std::variant_size_v<AnyRecord> == kKinds.size());

}  // namespace

// Searches the eight known kinds in order; any other name gives nullopt.
std::optional<RecordKind> record_kind_from_name(std::string_view name) {
  for (const RecordKind kind : kKinds) {
    if (record_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

RecordKind kind_of(const AnyRecord& record) {
  // The variant's alternatives are listed in the order of the kinds.
  return kKinds[record.index()];
}

// Some kinds decode from a Reader over the bytes and others from the raw span.
ReadResult<AnyRecord> unpack_any(RecordKind kind, std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  switch (kind) {
    case RecordKind::GfxObj: return held(file_type::GfxObj::unpack(reader));
    case RecordKind::SetupModel: return held(file_type::SetupModel::unpack(reader));
    case RecordKind::Palette: return held(file_type::Palette::unpack(bytes));
    case RecordKind::SurfaceTexture: return held(file_type::SurfaceTexture::unpack(bytes));
    case RecordKind::Texture: return held(file_type::Texture::unpack(bytes));
    case RecordKind::Surface: return held(file_type::Surface::unpack(bytes));
    case RecordKind::LandblockInfo: return held(landblock::LandblockInfo::unpack(bytes));
    case RecordKind::EnvCell: return held(file_type::env_cell::EnvCell::unpack(reader));
    case RecordKind::Unknown: break;
  }
  // Reached by Unknown and by any value outside the enum, with the error placed at offset 0.
  return std::unexpected(ReadError::custom("no record type to decode the file as", 0));
}

}  // namespace quillfen::dat
