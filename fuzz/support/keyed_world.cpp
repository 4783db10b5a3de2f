/*
 * Turns a fuzz input into a landblock key and an opened portal and cell DAT pair, each DAT written
 * to its memory file before it is opened. open_keyed_world builds on open_landblock_world and adds
 * the list of keys to audit.
 */
#include "support/keyed_world.hpp"

#include <algorithm>

#include "quillfen/audit/landblock_presence.hpp"

namespace quillfen::fuzz {

std::optional<LandblockWorld> open_landblock_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                                   MemoryFile& cell_file) {
  if (data.size() < 2) return std::nullopt;
  // Little-endian, so the bytes 0x34, 0x12 give the key 0x1234.
  const auto key = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const auto [portal_bytes, cell_bytes] = split_input(data.subspan(2));
  portal_file.assign(portal_bytes);
  cell_file.assign(cell_bytes);
  // Opening goes by path, so the bytes must be assigned to both files first.
  auto portal = dat::DatDatabase::open(portal_file.path());
  if (!portal) return std::nullopt;
  auto cell = dat::DatDatabase::open(cell_file.path());
  if (!cell) return std::nullopt;
  return LandblockWorld{key, std::move(*portal), std::move(*cell)};
}

std::optional<KeyedWorld> open_keyed_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                           MemoryFile& cell_file) {
  auto world = open_landblock_world(data, portal_file, cell_file);
  if (!world) return std::nullopt;
  std::vector<std::uint16_t> keys = audit::present_keys(world->cell.files());
  keys.push_back(world->key);
  // Sorting then unique drops the input's key when the cell DAT already holds it, leaving
  // ascending, distinct keys.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return KeyedWorld{std::move(world->portal), std::move(world->cell), std::move(keys)};
}

}  // namespace quillfen::fuzz
