// The names a scene's nodes carry, one rule for every writer and viewer of scenes.
#include <fmt/format.h>

#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {

std::string scene_node_name(std::uint16_t landblock) { return fmt::format("landblock 0x{:04X}", landblock); }

std::string placement_node_name(const ScenePlacement& placement) {
  switch (placement.kind) {
    case PlacementKind::Object:
      return fmt::format("object {} 0x{:08X}", placement.index, placement.model_id);
    case PlacementKind::Building:
      return fmt::format("building {} 0x{:08X}", placement.index, placement.model_id);
    case PlacementKind::CellObject:
      break;
  }
  return fmt::format("cell 0x{:08X} object {} 0x{:08X}", placement.cell_id, placement.index, placement.model_id);
}

std::string part_node_name(const ScenePart& part) { return fmt::format("part {} 0x{:08X}", part.index, part.gfx_obj_id); }

}  // namespace quillfen::audit
