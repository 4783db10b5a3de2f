// A record of any type the library decodes, chosen by kind: for tools that show whatever
// file they are pointed at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/landblock.hpp"
#include "quillfen/dat/reader.hpp"
#include "quillfen/dat/record_kind.hpp"

namespace quillfen::dat {

using AnyRecord = std::variant<file_type::GfxObj, file_type::SetupModel, file_type::Palette, file_type::SurfaceTexture,
                               file_type::Texture, file_type::Surface, landblock::LandblockInfo,
                               file_type::env_cell::EnvCell>;

// The kind whose name (record_kind_name) is `name`; nothing for any other text,
// "unknown" included.
std::optional<RecordKind> record_kind_from_name(std::string_view name);

// The kind of a record held in an AnyRecord.
RecordKind kind_of(const AnyRecord& record);

// Decodes `bytes` as a record of `kind` with that record's own decoder. Unknown is not a
// kind of record: it fails with a decode error at byte 0.
ReadResult<AnyRecord> unpack_any(RecordKind kind, std::span<const std::uint8_t> bytes);

}  // namespace quillfen::dat
