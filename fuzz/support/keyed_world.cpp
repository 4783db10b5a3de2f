#include "support/keyed_world.hpp"

#include <algorithm>

#include "quillfen/audit/landblock_presence.hpp"

namespace quillfen::fuzz {

std::optional<KeyedWorld> open_keyed_world(std::span<const std::uint8_t> data, MemoryFile& portal_file,
                                           MemoryFile& cell_file) {
  if (data.size() < 2) return std::nullopt;
  const auto extra = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const auto [portal_bytes, cell_bytes] = split_input(data.subspan(2));
  portal_file.assign(portal_bytes);
  cell_file.assign(cell_bytes);
  auto portal = dat::DatDatabase::open(portal_file.path());
  if (!portal) return std::nullopt;
  auto cell = dat::DatDatabase::open(cell_file.path());
  if (!cell) return std::nullopt;

  std::vector<std::uint16_t> keys = audit::present_keys(cell->files());
  keys.push_back(extra);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return KeyedWorld{std::move(*portal), std::move(*cell), std::move(keys)};
}

}  // namespace quillfen::fuzz
