// One pass over the sorted index: the ids of a landblock are contiguous in it.
#include "quillfen/audit/landblock_presence.hpp"

#include <algorithm>

#include "quillfen/dat/ids.hpp"

namespace quillfen::audit {

std::vector<LandblockPresence> present_landblocks(const dat::FileIndex& cell_index) {
  namespace ids = dat::ids;
  std::vector<LandblockPresence> present;
  // Relies on the index ascending by id, so each landblock's entries sit together; a key that
  // appeared again later would start a second entry.
  for (const dat::DatFileEntry& entry : cell_index) {
    const bool interior = ids::is_interior_cell(entry.id);
    const bool info = ids::cell_of(entry.id) == ids::kLandblockInfoCell;
    // Only interior cells and the LandblockInfo cell make a landblock present; other entries are
    // skipped.
    if (!interior && !info) continue;
    const std::uint16_t key = ids::landblock_of(entry.id);
    // A new key opens an entry with no cells and no info, and the next two lines fill it in.
    if (present.empty() || present.back().key != key) present.push_back(LandblockPresence{key, 0, false});
    if (interior) ++present.back().interior_cells;
    if (info) present.back().has_info = true;
  }
  return present;
}

std::vector<std::uint16_t> present_keys(const dat::FileIndex& cell_index,
                                        const std::optional<std::vector<std::uint16_t>>& only) {
  std::vector<std::uint16_t> keys;
  for (const LandblockPresence& landblock : present_landblocks(cell_index)) {
    // binary_search needs `only` ascending; with no filter, every present key is kept.
    if (!only || std::binary_search(only->begin(), only->end(), landblock.key)) keys.push_back(landblock.key);
  }
  return keys;
}

}  // namespace quillfen::audit
