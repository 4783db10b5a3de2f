// The type slots and their names, built once.
#include "quillfen/audit/file_types.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "quillfen/dat/ids.hpp"

namespace quillfen::audit {
namespace {

// Built once, on the first call: slots below kKnownTypes hold the record kind names, and slot
// kKnownTypes + b holds "unknown-" with b in two uppercase hex digits, so type byte 0x3A gives
// "unknown-3A".
const std::array<std::string, kTypeSlots>& slot_names() {
  static const std::array<std::string, kTypeSlots> names = [] {
    std::array<std::string, kTypeSlots> table;
    for (std::size_t kind = 0; kind < kKnownTypes; ++kind) {
      table[kind] = std::string(dat::record_kind_name(static_cast<dat::RecordKind>(kind)));
    }
    for (std::size_t top = 0; top < 256; ++top) table[kKnownTypes + top] = fmt::format("unknown-{:02X}", top);
    return table;
  }();
  return names;
}

}  // namespace

std::size_t type_slot(dat::DatKind dat, std::uint32_t id) {
  const dat::RecordKind kind = dat::record_kind(dat, id);
  // Ids of no known kind are told apart by their type byte alone, so every unknown id sharing that
  // byte lands in one slot.
  if (kind == dat::RecordKind::Unknown) return kKnownTypes + dat::ids::type_byte(id);
  return static_cast<std::size_t>(kind);
}

std::string_view type_slot_name(std::size_t slot) { return slot_names()[slot]; }

// The search is linear, exact and case-sensitive, so "unknown-3a" finds nothing.
std::optional<std::size_t> type_slot_of_name(std::string_view name) {
  const auto& names = slot_names();
  for (std::size_t slot = 0; slot < names.size(); ++slot) {
    if (names[slot] == name) return slot;
  }
  return std::nullopt;
}

}  // namespace quillfen::audit
