// LandblockInfo and EnvCell as JSON. Their stored counts appear under their own names
// beside the lists they count.
#include "record_json/json_parts.hpp"

namespace quillfen::audit::record_json {
namespace {

namespace landblock = dat::landblock;
namespace env_cell = dat::file_type::env_cell;

// num_stabs is taken from the list's size and not from a stored field, so it always matches the
// stab_list written after it.
void portal_internal(JsonWriter& json, const landblock::PortalInternal& value) {
  json.begin_object();
  json.key("flags");
  json.uint_value(value.flags);
  json.key("other_cell_id");
  json.uint_value(value.other_cell_id);
  json.key("other_portal_id");
  json.uint_value(value.other_portal_id);
  json.key("num_stabs");
  json.uint_value(value.stab_list.size());
  json.key("stab_list");
  // The explicit template argument is needed because a std::span<const Number> parameter cannot
  // deduce Number from a container argument.
  number_list<std::uint16_t>(json, value.stab_list);
  json.end_object();
}

// model_id is written as a hex id and num_leaves is the stored value. num_portals is derived from
// the portals list written after it.
void build_info(JsonWriter& json, const landblock::BuildInfo& value) {
  json.begin_object();
  json.key("model_id");
  id_value(json, value.model_id);
  json.key("frame");
  frame(json, value.frame);
  json.key("num_leaves");
  json.uint_value(value.num_leaves);
  json.key("num_portals");
  json.uint_value(value.portals.size());
  json.key("portals");
  json.begin_array();
  for (const landblock::PortalInternal& portal : value.portals) portal_internal(json, portal);
  json.end_array();
  json.end_object();
}

// Every field here, the cell and polygon ids included, is written as a plain decimal number and
// not as a hex id.
void cell_portal(JsonWriter& json, const env_cell::CellPortal& value) {
  json.begin_object();
  json.key("flags");
  json.uint_value(value.flags);
  json.key("polygon_id");
  json.uint_value(value.polygon_id);
  json.key("other_cell_id");
  json.uint_value(value.other_cell_id);
  json.key("other_portal_id");
  json.uint_value(value.other_portal_id);
  json.end_object();
}

}  // namespace

// Writes members only: the caller must already have an object open and closes it afterwards.
// num_cells is a stored value with no list beside it. num_objects and num_buildings come from list
// sizes. The key order is fixed here, so moving a key changes every document written.
void landblock_info_members(JsonWriter& json, const landblock::LandblockInfo& info) {
  json.key("id");
  id_value(json, info.id);
  json.key("num_cells");
  json.uint_value(info.num_cells);
  json.key("num_objects");
  json.uint_value(info.objects.size());
  json.key("objects");
  json.begin_array();
  for (const landblock::Stab& stab : info.objects) {
    json.begin_object();
    json.key("id");
    id_value(json, stab.id);
    json.key("frame");
    frame(json, stab.frame);
    json.end_object();
  }
  json.end_array();
  json.key("num_buildings");
  json.uint_value(info.buildings.size());
  json.key("pack_mask");
  json.uint_value(info.pack_mask);
  json.key("buildings");
  json.begin_array();
  for (const landblock::BuildInfo& building : info.buildings) build_info(json, building);
  json.end_array();
  // Absent restriction tables become null. Present ones become an object whose "tables" member
  // maps each decimal key, ascending, to its value.
  json.key("restriction_tables");
  if (info.restriction_tables) {
    json.begin_object();
    json.key("tables");
    keyed(json, info.restriction_tables->tables, [](JsonWriter& out, std::uint32_t value) { out.uint_value(value); });
    json.end_object();
  } else {
    json.null_value();
  }
}

// Members only, into an open object. The three counts come from their lists' sizes. objects has no
// count of its own.
void env_cell_members(JsonWriter& json, const env_cell::EnvCell& cell) {
  json.key("id");
  id_value(json, cell.id);
  json.key("flags");
  json.uint_value(cell.flags);
  json.key("unknown_int");
  json.uint_value(cell.unknown_int);
  json.key("num_surfaces");
  json.uint_value(cell.surfaces.size());
  json.key("num_portals");
  json.uint_value(cell.portals.size());
  json.key("num_cell_refs");
  json.uint_value(cell.cell_refs.size());
  json.key("surfaces");
  // Surfaces are written as their stored 16-bit numbers, not as full Surface ids.
  number_list<std::uint16_t>(json, cell.surfaces);
  json.key("unknown_short_1");
  json.uint_value(cell.unknown_short_1);
  json.key("unknown_short_2");
  json.uint_value(cell.unknown_short_2);
  json.key("position");
  frame(json, cell.position);
  json.key("portals");
  json.begin_array();
  for (const env_cell::CellPortal& portal : cell.portals) cell_portal(json, portal);
  json.end_array();
  json.key("cell_refs");
  number_list<std::uint16_t>(json, cell.cell_refs);
  json.key("objects");
  json.begin_array();
  for (const env_cell::Stab& stab : cell.objects) {
    json.begin_object();
    json.key("stab_id");
    id_value(json, stab.stab_id);
    json.key("position");
    frame(json, stab.position);
    json.end_object();
  }
  json.end_array();
  json.key("trailing_id");
  // null when the cell has no trailing id.
  optional_id_value(json, cell.trailing_id);
}

}  // namespace quillfen::audit::record_json
