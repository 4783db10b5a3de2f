// The portal DAT's models: GfxObj meshes with their BSP trees, and SetupModels.
#include <string>

#include "record_binding.hpp"
#include "records_binding.hpp"

namespace quillfen::python {
namespace {

// Registers the portal DAT's mesh and model records with Python. Each record type gets a class
// through bind_record, and most also get unpack and pack through def_codec. BspNode and
// PlacementType need one more decoding argument, so they get their own unpack static and pack. A
// BspNode takes a tree kind, which tree_kind validates; a PlacementType takes its part count.
// tree_kind accepts ints from 0 up to Cell's value and raises ValueError for anything else.
ph::BspTreeKind tree_kind(int kind) {
  // Cell is taken as the largest kind, so a kind added after it also needs this bound changed.
  if (kind < 0 || kind > static_cast<int>(ph::BspTreeKind::Cell)) {
    throw py::value_error("kind " + std::to_string(kind) + " is not a BspTreeKind (0, 1 or 2)");
  }
  return static_cast<ph::BspTreeKind>(kind);
}

}  // namespace

void bind_model_records(py::module_& module) {
  def_codec(bind_record<g::Vec2Duv>(module, "A texture coordinate pair."));
  def_codec(bind_record<g::SWVertex>(module, "A mesh vertex: origin, normal and its texture coordinates (uvs)."));
  def_codec(bind_record<g::CVertexArray>(module, "A mesh's vertices, keyed by vertex id."));
  def_codec(bind_record<g::Polygon>(module, "A polygon of a mesh (its id is the key its mesh holds it under)."));

  def_codec(bind_record<ph::PortalPoly>(module, "A portal polygon of a drawing tree's portal node."));
  // BspLeaf, BspPortal and InternalNode get no codec here; from Python they are decoded and packed
  // through a BspNode tree.
  bind_record<ph::BspLeaf>(module, "A BSP leaf; physics trees give it a sphere and polygon ids.");
  bind_record<ph::BspPortal>(module, "A BSP portal node (PORT): a plane, both children and its portals.");
  bind_record<ph::InternalNode>(module, "An internal BSP node: its tag (node_type, e.g. 'BPIN'), plane and children.");
  auto node = bind_record<ph::BspNode>(
      module, "A node of a BSP tree: its value is a BspLeaf, a BspPortal or an InternalNode. to_dict() gives the "
              "value's members with 'type' (Leaf, Portal or Internal) first.");
  // tree_kind runs before decoding, so an out-of-range kind raises ValueError instead of a decode
  // error.
  node.def_static(
      "unpack",
      [](const py::object& data, int kind) { return decode_or_raise<ph::BspNode>(data, tree_kind(kind)); },
      py::arg("data"), py::arg("kind"),
      "Decodes a tree of the given BspTreeKind, stored in pre-order, from the start of `data`.");
  // pack takes the kind as well, validated the same way, because the bytes written are for a tree
  // of that kind.
  node.def(
      "pack", [](const ph::BspNode& tree, int kind) { return pack_or_raise(tree, tree_kind(kind)); }, py::arg("kind"),
      "The tree's bytes for a tree of the given BspTreeKind.");

  def_codec(bind_record<ft::GfxObj>(
      module, "A mesh of the portal DAT (ids 0x01......): the surfaces it is painted with, its vertices and up to "
              "two polygon sections, each with its BSP tree."));

  def_codec(bind_record<ft::LocationType>(module, "A located part: its part id and frame."));
  def_codec(bind_record<ft::CylSphere>(module, "A collision cylinder: origin, radius, height."));
  def_codec(bind_record<ft::LightInfo>(module, "A light of a model: where it sits, its colour, intensity, falloff and cone."));
  def_codec(bind_record<ft::AnimationHook>(module, "An animation hook: its type, parameter and raw payload."));
  auto placement = bind_record<ft::PlacementType>(module, "A pose: one frame per part, and animation hooks.");
  // unpack takes part_count because the decoder is told how many frames to read from the caller,
  // not from the data.
  placement.def_static(
      "unpack",
      [](const py::object& data, std::uint32_t part_count) {
        return decode_or_raise<ft::PlacementType>(data, part_count);
      },
      py::arg("data"), py::arg("part_count"), "Decodes a placement of `part_count` frames from the start of `data`.");
  // pack needs no count, since the record already holds its frames. It is bound here by hand
  // because def_codec is not used for PlacementType.
  placement.def(
      "pack", [](const ft::PlacementType& record) { return pack_or_raise(record); }, kPackDoc);
  def_codec(bind_record<ft::SetupModel>(
      module, "A model assembled from GfxObj parts (ids 0x02......), with their placements, collision shapes "
              "and lights."));
}

}  // namespace quillfen::python
