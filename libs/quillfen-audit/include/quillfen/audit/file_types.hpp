// A file's type name by the id conventions, as a small number that listings filter and
// count by without building the name of each file: the known record kinds, then
// unknown-00 to unknown-FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillfen/dat/record_kind.hpp"

namespace quillfen::audit {

inline constexpr std::size_t kKnownTypes = static_cast<std::size_t>(dat::RecordKind::Unknown);
inline constexpr std::size_t kTypeSlots = kKnownTypes + 256;

// The slot of file `id` of `dat`: its RecordKind, or kKnownTypes plus the id's top byte.
std::size_t type_slot(dat::DatKind dat, std::uint32_t id);

// The slot's name, as dat::record_type_name gives it ("GfxObj", "unknown-7F").
std::string_view type_slot_name(std::size_t slot);

// The slot named `name` exactly; nothing for any other text.
std::optional<std::size_t> type_slot_of_name(std::string_view name);

}  // namespace quillfen::audit
