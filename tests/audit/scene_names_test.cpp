// The names of a scene's nodes, each kind of placement and a part.
#include <gtest/gtest.h>

#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {
namespace {

// Landblock names print the 16-bit id as four upper-case hex digits with leading zeros, as 0x0012
// shows, while placement and part ids print as eight digits; a cell object's name puts "cell" and
// its cell id before "object".
TEST(SceneNames, NodesAreNamedByKindIndexAndId) {
  EXPECT_EQ(scene_node_name(0xA9B4), "landblock 0xA9B4");
  EXPECT_EQ(scene_node_name(0x0012), "landblock 0x0012");
  struct Case {
    PlacementKind kind;
    std::uint32_t index;
    std::uint32_t cell_id;
    std::uint32_t model_id;
    const char* name;
  };
  const Case cases[] = {
      {PlacementKind::Object, 0, 0, 0x02000123, "object 0 0x02000123"},
      {PlacementKind::Building, 12, 0, 0x01000456, "building 12 0x01000456"},
      {PlacementKind::CellObject, 3, 0xA9B40100, 0x02000789, "cell 0xA9B40100 object 3 0x02000789"},
  };
  // Each case sets only kind, index, cell_id and model_id, so the expected name must come from
  // those four fields alone.
  for (const Case& c : cases) {
    ScenePlacement placement;
    placement.kind = c.kind;
    placement.index = c.index;
    placement.cell_id = c.cell_id;
    placement.model_id = c.model_id;
    EXPECT_EQ(placement_node_name(placement), c.name);
  }
  // A part's name is "part", its index and its GfxObj id, in that order.
  ScenePart part;
  part.index = 2;
  part.gfx_obj_id = 0x01000ABC;
  EXPECT_EQ(part_node_name(part), "part 2 0x01000ABC");
}

}  // namespace
}  // namespace quillfen::audit
