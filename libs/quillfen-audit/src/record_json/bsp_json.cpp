// BSP trees as JSON: each node an object that names its alternative ({"Leaf": {...}},
// {"Portal": {...}}, {"Internal": {...}}), children nested in their parents. A decoded
// tree is at most kMaxBspDepth levels deep, so the recursion is bounded.
#include "record_json/json_parts.hpp"

#include <string>
#include <variant>

namespace quillfen::audit::record_json {
namespace {

namespace physics = dat::physics;
using physics::BspTreeKind;

// This merges the call operators of the given lambdas into one visitor for std::visit, with C++20
// aggregate deduction supplying the template arguments.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A child as decoded, or null for an empty box (only a moved-from record has one).
void child(JsonWriter& json, const physics::Box<physics::BspNode>& box) {
  // The pointer is tested through operator-> so an empty box is never dereferenced.
  if (box.operator->() == nullptr) {
    json.null_value();
  } else {
    bsp_node(json, *box);
  }
}

// An absent child and an empty box both become null, so the JSON cannot tell them apart.
void optional_child(JsonWriter& json, const std::optional<physics::Box<physics::BspNode>>& box) {
  if (box) {
    child(json, *box);
  } else {
    json.null_value();
  }
}

void leaf(JsonWriter& json, const physics::BspLeaf& node) {
  json.key("leaf_index");
  json.uint_value(node.leaf_index);
  json.key("physics_word");
  json.uint_value(node.physics_word);
  json.key("bounding_sphere");
  optional_sphere(json, node.bounding_sphere);
  json.key("poly_ids");
  number_list<std::uint16_t>(json, node.poly_ids);
}

void portal(JsonWriter& json, const physics::BspPortal& node) {
  json.key("splitting_plane");
  plane(json, node.splitting_plane);
  json.key("pos_node");
  child(json, node.pos_node);
  json.key("neg_node");
  child(json, node.neg_node);
  json.key("bounding_sphere");
  optional_sphere(json, node.bounding_sphere);
  json.key("poly_ids");
  number_list<std::uint16_t>(json, node.poly_ids);
  json.key("portals");
  json.begin_array();
  for (const physics::PortalPoly& poly : node.portals) {
    json.begin_object();
    json.key("portal_index");
    json.uint_value(poly.portal_index);
    json.key("poly_id");
    json.uint_value(poly.poly_id);
    json.end_object();
  }
  json.end_array();
}

void internal(JsonWriter& json, const physics::InternalNode& node) {
  json.key("node_type");
  // node_type is written at its full array length and does not stop at a zero byte.
  json.string_value(std::string_view(node.node_type.data(), node.node_type.size()));
  json.key("splitting_plane");
  plane(json, node.splitting_plane);
  json.key("pos_node");
  optional_child(json, node.pos_node);
  json.key("neg_node");
  optional_child(json, node.neg_node);
  json.key("bounding_sphere");
  optional_sphere(json, node.bounding_sphere);
  json.key("poly_ids");
  number_list<std::uint16_t>(json, node.poly_ids);
}

TreeSize add(TreeSize a, TreeSize b) { return {a.nodes + b.nodes, a.bytes + b.bytes}; }

TreeSize child_size(const physics::Box<physics::BspNode>& box, BspTreeKind kind) {
  return box.operator->() == nullptr ? TreeSize{} : bsp_tree_size(*box, kind);
}

}  // namespace

void bsp_node(JsonWriter& json, const physics::BspNode& node) {
  // The outer object holds one key that names the alternative. Each lambda opens the inner object,
  // and the two end_object calls below close the inner object and then the outer one, so every
  // branch must open exactly one object.
  json.begin_object();
  std::visit(Overloaded{
                 [&](const physics::BspLeaf& n) {
                   json.key("Leaf");
                   json.begin_object();
                   leaf(json, n);
                 },
                 [&](const physics::BspPortal& n) {
                   json.key("Portal");
                   json.begin_object();
                   portal(json, n);
                 },
                 [&](const physics::InternalNode& n) {
                   json.key("Internal");
                   json.begin_object();
                   internal(json, n);
                 },
             },
             node.value);
  json.end_object();
  json.end_object();
}

// The bytes each node takes in a tree of `kind`: the tag, then what that kind stores.
TreeSize bsp_tree_size(const physics::BspNode& node, BspTreeKind kind) {
  // A plane is 16 bytes (a normal and a distance as four 4-byte values), and a sphere is also 16
  // bytes.
  constexpr std::uint64_t kTag = 4;
  constexpr std::uint64_t kPlane = 16;
  constexpr std::uint64_t kSphere = 16;
  return std::visit(
      Overloaded{
          [&](const physics::BspLeaf& n) {
            // A leaf holds its tag and leaf index. Physics leaves add 4 bytes, a sphere, a 4-byte
            // count and 2 bytes per poly id. A physics leaf with 3 poly ids takes 4+4+4+16+4+6 =
            // 38 bytes, and a leaf in any other kind of tree takes 8.
            const std::uint64_t bytes =
                kTag + 4 + (kind == BspTreeKind::Physics ? 4 + kSphere + 4 + 2 * n.poly_ids.size() : 0);
            return TreeSize{1, bytes};
          },
          [&](const physics::BspPortal& n) {
            std::uint64_t bytes = kTag + kPlane;
            // Only drawing trees store the portal's sphere, two 4-byte counts, its poly ids and 4
            // bytes per portal. A drawing portal with 2 polys and 1 portal takes 20+16+8+4+4 = 52
            // bytes.
            if (kind == BspTreeKind::Drawing) bytes += kSphere + 4 + 4 + 2 * n.poly_ids.size() + 4 * n.portals.size();
            return add(TreeSize{1, bytes}, add(child_size(n.pos_node, kind), child_size(n.neg_node, kind)));
          },
          [&](const physics::InternalNode& n) {
            std::uint64_t bytes = kTag + kPlane;
            // Cell trees store no sphere on internal nodes, and only drawing trees add the poly id
            // list.
            if (kind != BspTreeKind::Cell) bytes += kSphere;
            if (kind == BspTreeKind::Drawing) bytes += 4 + 2 * n.poly_ids.size();
            TreeSize size{1, bytes};
            // Children are sized recursively and summed, with absent children adding nothing.
            if (n.pos_node) size = add(size, child_size(*n.pos_node, kind));
            if (n.neg_node) size = add(size, child_size(*n.neg_node, kind));
            return size;
          },
      },
      node.value);
}

}  // namespace quillfen::audit::record_json
