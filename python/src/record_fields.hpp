// The fields of every record the module shows, in reading order, under the names the
// format gives them. The attributes, to_dict(), repr() and the stubs all follow these
// tables. Counts that the C++ records keep only as their lists' lengths (num_points,
// length, ...) are fields here too, derived from those lists.
#pragma once

#include <cstdint>
#include <tuple>

#include "quillfen/common/math.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/palette.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/graphics.hpp"
#include "quillfen/dat/landblock.hpp"
#include "quillfen/dat/physics.hpp"
#include "quillfen/dat/surface_classify.hpp"

namespace quillfen::python {

// How a value reads best in a repr: ids and flag words in hexadecimal, raw byte lists as
// bytes (in every form, not only the repr).
enum class Style : std::uint8_t { Plain, Hex, Bytes };

// A stored field. get returns a reference into the record, so attributes and to_dict read the
// value in place, and the Python type follows V through to_python.
template <class T, class V>
struct Member {
  const char* name;
  // The pointer to member, applied with record.*pointer; its V is the member's declared type.
  V T::*pointer;
  // The style only matters where to_python or append_repr test it: Hex for integers in repr, Bytes
  // for uint8_t lists.
  Style style;
  const V& get(const T& record) const { return record.*pointer; }
};

// A computed field. get calls the function on the record and returns the result by value. Member
// and Derived share name, style and get, so the binding, dict and repr code treat them alike.
template <class T, class F>
struct Derived {
  const char* name;
  // The callable kept by value; it must take const T& and return a type that to_python and
  // append_repr accept.
  F function;
  Style style;
  // Returns by value, so a Derived attribute is a fresh Python value, not a view into the record.
  auto get(const T& record) const { return function(record); }
};

// The style defaults to Plain. V is deduced from the pointer to member, so no type needs to be
// spelled out.
template <class T, class V>
constexpr Member<T, V> member(const char* name, V T::*pointer, Style style = Style::Plain) {
  return {name, pointer, style};
}

// A list's count under its own name: the list's length.
template <class T, class List>
constexpr auto count_of(const char* name, List T::*list) {
  // The closure captures only the pointer to the list. The size is widened to uint64_t, e.g. a
  // 12-element list gives the int 12.
  const auto length = [list](const T& record) { return static_cast<std::uint64_t>((record.*list).size()); };
  // decltype(length) names the closure's own type, so each count field is its own Derived
  // specialisation.
  return Derived<T, decltype(length)>{name, length, Style::Plain};
}

// A value computed from the record, under its own name.
template <class T, class F>
constexpr Derived<T, F> derived(const char* name, F function, Style style = Style::Plain) {
  // T cannot be deduced from the callable alone, so callers name it, as in
  // derived<dat::DatFileEntry>(...).
  return {name, function, style};
}

// A record's Python name and its fields; specialised for every record below.
template <class T>
struct Record;

// A type is a record exactly when Record is specialised for it with a fields tuple. to_python,
// append_repr and bind_record use this to route nested values.
template <class T>
concept IsRecord = requires { Record<T>::fields; };

// The tuple's order is the order in which attributes are added, dict keys are inserted and repr
// fields are written. Placing a count before its list keeps that order the format's reading order.
#define QF_RECORD(Type, Name, ...)                               \
  template <>                                                    \
  struct Record<Type> {                                          \
    static constexpr const char* name = Name;                    \
    static constexpr auto fields = std::make_tuple(__VA_ARGS__); \
  }

namespace records {
namespace c = common;
namespace g = dat::graphics;
namespace ft = dat::file_type;
namespace lb = dat::landblock;
namespace ec = dat::file_type::env_cell;
namespace ph = dat::physics;
namespace sc = dat::surface_classify;
// Short names for the styles, so the tables below stay readable.
constexpr Style kHex = Style::Hex;
constexpr Style kBytes = Style::Bytes;
}  // namespace records

using namespace records;

// Float fields take the Plain default. append_repr prints them through append_f32, and to_python
// widens them to Python floats.
QF_RECORD(c::Vector3, "Vector3", member("x", &c::Vector3::x), member("y", &c::Vector3::y),
          member("z", &c::Vector3::z));
QF_RECORD(c::Quaternion, "Quaternion", member("w", &c::Quaternion::w), member("x", &c::Quaternion::x),
          member("y", &c::Quaternion::y), member("z", &c::Quaternion::z));
// Nested records such as normal come back from the attribute as views into the parent Plane, not
// as copies.
QF_RECORD(c::Plane, "Plane", member("normal", &c::Plane::normal), member("d", &c::Plane::d));
QF_RECORD(c::Sphere, "Sphere", member("center", &c::Sphere::center), member("radius", &c::Sphere::radius));
QF_RECORD(g::Frame, "Frame", member("origin", &g::Frame::origin), member("orientation", &g::Frame::orientation));

// Surfaces and textures.
QF_RECORD(ft::TextureRefs, "TextureRefs", member("orig_texture_id", &ft::TextureRefs::orig_texture_id, kHex),
          member("orig_palette_id", &ft::TextureRefs::orig_palette_id, kHex));
// color_value and surface_type are integers shown in hex in repr. texture_refs is a nested record,
// so its ids print fully only at depths below two.
QF_RECORD(ft::Surface, "Surface", member("surface_type", &ft::Surface::surface_type, kHex),
          member("texture_refs", &ft::Surface::texture_refs), member("color_value", &ft::Surface::color_value, kHex),
          member("translucency", &ft::Surface::translucency), member("luminosity", &ft::Surface::luminosity),
          member("diffuse", &ft::Surface::diffuse));
// The Hex style on textures is passed to each element, so in repr every id in the list prints in
// hex.
QF_RECORD(ft::SurfaceTexture, "SurfaceTexture", member("id", &ft::SurfaceTexture::id, kHex),
          member("unknown_int", &ft::SurfaceTexture::unknown_int),
          member("unknown_byte", &ft::SurfaceTexture::unknown_byte),
          member("textures", &ft::SurfaceTexture::textures, kHex));
// The length count comes from source_data, so it always matches the list. If source_data holds
// uint8_t, Bytes makes it a bytes object in every form, and repr shows e.g. "<4096 bytes>".
QF_RECORD(ft::Texture, "Texture", member("id", &ft::Texture::id, kHex), member("_unknown", &ft::Texture::_unknown),
          member("width", &ft::Texture::width), member("height", &ft::Texture::height),
          member("format_raw", &ft::Texture::format_raw), count_of("length", &ft::Texture::source_data),
          member("source_data", &ft::Texture::source_data, kBytes),
          member("default_palette_id", &ft::Texture::default_palette_id, kHex));
// Hex on colors applies element by element; a list longer than eight scalars shows in repr only as
// "[N items]".
QF_RECORD(ft::Palette, "Palette", member("id", &ft::Palette::id, kHex), member("colors", &ft::Palette::colors, kHex));

// Landblocks and cells.
QF_RECORD(lb::Stab, "Stab", member("id", &lb::Stab::id, kHex), member("frame", &lb::Stab::frame));
// num_stabs is read-only and derived from stab_list, so a Python caller can never see the two
// disagree.
QF_RECORD(lb::PortalInternal, "PortalInternal", member("flags", &lb::PortalInternal::flags, kHex),
          member("other_cell_id", &lb::PortalInternal::other_cell_id, kHex),
          member("other_portal_id", &lb::PortalInternal::other_portal_id),
          count_of("num_stabs", &lb::PortalInternal::stab_list), member("stab_list", &lb::PortalInternal::stab_list));
// num_leaves is a stored member, unlike num_portals, which is derived from portals.
QF_RECORD(lb::BuildInfo, "BuildInfo", member("model_id", &lb::BuildInfo::model_id, kHex),
          member("frame", &lb::BuildInfo::frame), member("num_leaves", &lb::BuildInfo::num_leaves),
          count_of("num_portals", &lb::BuildInfo::portals), member("portals", &lb::BuildInfo::portals));
QF_RECORD(lb::RestrictionTable, "RestrictionTable", member("tables", &lb::RestrictionTable::tables, kHex));
// The counts sit among the lists in the format's order: num_buildings comes before pack_mask, and
// the buildings list after it.
QF_RECORD(lb::LandblockInfo, "LandblockInfo", member("id", &lb::LandblockInfo::id, kHex),
          member("num_cells", &lb::LandblockInfo::num_cells), count_of("num_objects", &lb::LandblockInfo::objects),
          member("objects", &lb::LandblockInfo::objects), count_of("num_buildings", &lb::LandblockInfo::buildings),
          member("pack_mask", &lb::LandblockInfo::pack_mask, kHex), member("buildings", &lb::LandblockInfo::buildings),
          member("restriction_tables", &lb::LandblockInfo::restriction_tables));
// flags and cell ids are shown in hex; polygon_id and other_portal_id stay decimal.
QF_RECORD(ec::CellPortal, "CellPortal", member("flags", &ec::CellPortal::flags, kHex),
          member("polygon_id", &ec::CellPortal::polygon_id),
          member("other_cell_id", &ec::CellPortal::other_cell_id, kHex),
          member("other_portal_id", &ec::CellPortal::other_portal_id));
// The Python name EnvCellStab keeps this record apart from the landblock's Stab, since both are
// bound in one module.
QF_RECORD(ec::Stab, "EnvCellStab", member("stab_id", &ec::Stab::stab_id, kHex),
          member("position", &ec::Stab::position));
// The three counts precede the lists they count, as the format reads them, and come from those
// lists' sizes.
QF_RECORD(ec::EnvCell, "EnvCell", member("id", &ec::EnvCell::id, kHex), member("flags", &ec::EnvCell::flags, kHex),
          member("unknown_int", &ec::EnvCell::unknown_int), count_of("num_surfaces", &ec::EnvCell::surfaces),
          count_of("num_portals", &ec::EnvCell::portals), count_of("num_cell_refs", &ec::EnvCell::cell_refs),
          member("surfaces", &ec::EnvCell::surfaces, kHex), member("unknown_short_1", &ec::EnvCell::unknown_short_1),
          member("unknown_short_2", &ec::EnvCell::unknown_short_2), member("position", &ec::EnvCell::position),
          member("portals", &ec::EnvCell::portals), member("cell_refs", &ec::EnvCell::cell_refs, kHex),
          member("objects", &ec::EnvCell::objects), member("trailing_id", &ec::EnvCell::trailing_id, kHex));

// Meshes and their trees.
QF_RECORD(g::Vec2Duv, "Vec2Duv", member("u", &g::Vec2Duv::u), member("v", &g::Vec2Duv::v));
// num_uvs comes before origin and is taken from uvs.
QF_RECORD(g::SWVertex, "SWVertex", count_of("num_uvs", &g::SWVertex::uvs), member("origin", &g::SWVertex::origin),
          member("normal", &g::SWVertex::normal), member("uvs", &g::SWVertex::uvs));
QF_RECORD(g::CVertexArray, "CVertexArray", member("vertex_type", &g::CVertexArray::vertex_type),
          member("vertices", &g::CVertexArray::vertices));
// num_points counts vertex_ids; the uv index lists are shown as they are stored.
QF_RECORD(g::Polygon, "Polygon", count_of("num_points", &g::Polygon::vertex_ids),
          member("stippling", &g::Polygon::stippling, kHex), member("sides_type", &g::Polygon::sides_type),
          member("pos_surface", &g::Polygon::pos_surface), member("neg_surface", &g::Polygon::neg_surface),
          member("vertex_ids", &g::Polygon::vertex_ids), member("pos_uv_indices", &g::Polygon::pos_uv_indices),
          member("neg_uv_indices", &g::Polygon::neg_uv_indices));
QF_RECORD(ph::PortalPoly, "PortalPoly", member("portal_index", &ph::PortalPoly::portal_index),
          member("poly_id", &ph::PortalPoly::poly_id));
// physics_word prints in hex, at its type's full width with leading zeros.
QF_RECORD(ph::BspLeaf, "BspLeaf", member("leaf_index", &ph::BspLeaf::leaf_index),
          member("physics_word", &ph::BspLeaf::physics_word, kHex),
          member("bounding_sphere", &ph::BspLeaf::bounding_sphere), member("poly_ids", &ph::BspLeaf::poly_ids));
QF_RECORD(ph::BspPortal, "BspPortal", member("splitting_plane", &ph::BspPortal::splitting_plane),
          member("pos_node", &ph::BspPortal::pos_node), member("neg_node", &ph::BspPortal::neg_node),
          member("bounding_sphere", &ph::BspPortal::bounding_sphere), member("poly_ids", &ph::BspPortal::poly_ids),
          member("portals", &ph::BspPortal::portals));
// pos_node and neg_node go through to_python's BspNode or Box branches, depending on their
// declared types.
QF_RECORD(ph::InternalNode, "InternalNode", member("node_type", &ph::InternalNode::node_type),
          member("splitting_plane", &ph::InternalNode::splitting_plane),
          member("pos_node", &ph::InternalNode::pos_node), member("neg_node", &ph::InternalNode::neg_node),
          member("bounding_sphere", &ph::InternalNode::bounding_sphere),
          member("poly_ids", &ph::InternalNode::poly_ids));
// The table holds only value. As an attribute, value is the active alternative as a view. Nested
// in a dict, to_python gives "type" plus the alternative's fields instead, and a nested repr shows
// the alternative directly.
QF_RECORD(ph::BspNode, "BspNode", member("value", &ph::BspNode::value));
// physics_bsp and drawing_bsp are nested values; at depth two or more their repr shrinks to
// Name(...).
QF_RECORD(ft::GfxObj, "GfxObj", member("id", &ft::GfxObj::id, kHex), member("flags", &ft::GfxObj::flags, kHex),
          member("surfaces", &ft::GfxObj::surfaces, kHex), member("vertex_array", &ft::GfxObj::vertex_array),
          member("physics_polygons", &ft::GfxObj::physics_polygons),
          member("physics_bsp", &ft::GfxObj::physics_bsp), member("sort_center", &ft::GfxObj::sort_center),
          member("drawing_polygons", &ft::GfxObj::drawing_polygons),
          member("drawing_bsp", &ft::GfxObj::drawing_bsp), member("degrade_id", &ft::GfxObj::degrade_id, kHex));

// Models.
QF_RECORD(ft::LocationType, "LocationType", member("part_id", &ft::LocationType::part_id, kHex),
          member("frame", &ft::LocationType::frame));
// CylSphere's fields are plain values; origin is a nested record.
QF_RECORD(ft::CylSphere, "CylSphere", member("origin", &ft::CylSphere::origin),
          member("radius", &ft::CylSphere::radius), member("height", &ft::CylSphere::height));
QF_RECORD(ft::LightInfo, "LightInfo", member("viewer_space_location", &ft::LightInfo::viewer_space_location),
          member("color", &ft::LightInfo::color, kHex), member("intensity", &ft::LightInfo::intensity),
          member("falloff", &ft::LightInfo::falloff), member("cone_angle", &ft::LightInfo::cone_angle));
// payload under Bytes is, when it holds uint8_t, a bytes object in attributes and dicts, and its
// size in repr.
QF_RECORD(ft::AnimationHook, "AnimationHook", member("hook_type", &ft::AnimationHook::hook_type),
          member("hook_param", &ft::AnimationHook::hook_param),
          member("payload", &ft::AnimationHook::payload, kBytes));
QF_RECORD(ft::PlacementType, "PlacementType", member("frames", &ft::PlacementType::frames),
          member("hooks", &ft::PlacementType::hooks));
// The ids and flag words take Hex. Lists of nested records longer than two print in repr only as
// "[N items]".
QF_RECORD(ft::SetupModel, "SetupModel", member("id", &ft::SetupModel::id, kHex),
          member("flags", &ft::SetupModel::flags, kHex), member("parts", &ft::SetupModel::parts, kHex),
          member("parent_indices", &ft::SetupModel::parent_indices),
          member("default_scales", &ft::SetupModel::default_scales),
          member("location_table_1", &ft::SetupModel::location_table_1),
          member("location_table_2", &ft::SetupModel::location_table_2),
          member("placements", &ft::SetupModel::placements), member("cyl_spheres", &ft::SetupModel::cyl_spheres),
          member("spheres", &ft::SetupModel::spheres),
          member("scalar_values", &ft::SetupModel::scalar_values, kHex),
          member("sphere_1", &ft::SetupModel::sphere_1), member("sphere_2", &ft::SetupModel::sphere_2),
          member("lights", &ft::SetupModel::lights), member("linked_ids", &ft::SetupModel::linked_ids, kHex));

// The DAT file's own structures.
QF_RECORD(dat::DatHeader, "DatHeader", member("magic", &dat::DatHeader::magic, kHex),
          member("block_size", &dat::DatHeader::block_size), member("file_size", &dat::DatHeader::file_size),
          member("dataset", &dat::DatHeader::dataset), member("subset", &dat::DatHeader::subset),
          member("free_head", &dat::DatHeader::free_head, kHex), member("free_tail", &dat::DatHeader::free_tail, kHex),
          member("free_count", &dat::DatHeader::free_count),
          member("root_offset", &dat::DatHeader::root_offset, kHex), member("new_lru", &dat::DatHeader::new_lru),
          member("old_lru", &dat::DatHeader::old_lru), member("use_lru", &dat::DatHeader::use_lru),
          member("master_map_id", &dat::DatHeader::master_map_id, kHex),
          member("engine_version", &dat::DatHeader::engine_version),
          member("game_version", &dat::DatHeader::game_version),
          member("version_string", &dat::DatHeader::version_string, kBytes),
          member("version_minor", &dat::DatHeader::version_minor));
// compressed is computed by is_compressed() on every access. It is a bool, so it comes back as a
// Python bool and prints as True or False.
QF_RECORD(dat::DatFileEntry, "DatFileEntry", member("bit_flags", &dat::DatFileEntry::bit_flags, kHex),
          member("id", &dat::DatFileEntry::id, kHex), member("offset", &dat::DatFileEntry::offset, kHex),
          member("size", &dat::DatFileEntry::size), member("timestamp", &dat::DatFileEntry::timestamp),
          member("version", &dat::DatFileEntry::version),
          derived<dat::DatFileEntry>("compressed", [](const dat::DatFileEntry& e) { return e.is_compressed(); }));

// The statistics of an image, as the audit measures it.
QF_RECORD(sc::ImageStats, "Stats", member("mean_rgb", &sc::ImageStats::mean_rgb),
          member("std_dev", &sc::ImageStats::std_dev), member("luminance", &sc::ImageStats::luminance),
          member("variance", &sc::ImageStats::variance), member("dominant_hue", &sc::ImageStats::dominant_hue),
          member("saturation", &sc::ImageStats::saturation));

#undef QF_RECORD

}  // namespace quillfen::python
