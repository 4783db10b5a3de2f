// The triangles of one GfxObj: its drawing polygons as fans, both sides where the polygon
// asks for them, grouped into one primitive per surface with repeated vertices shared.
// Every polygon is checked whole before any of it is drawn, so a bad one is left out
// entirely with one warning; the work is linear in the record's points.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "quillfen/audit/scene.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"

namespace quillfen::audit {

namespace graphics = dat::graphics;
using dat::file_type::GfxObj;
using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

namespace {

constexpr std::uint32_t kSidesTypeSameBoth = 1;  // the negative side drawn with the positive side's surface and UVs

bool finite(const common::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// `v` at unit length, or nothing when it has none (zero, or not finite).
std::optional<Vec3> unit(double x, double y, double z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return std::nullopt;
  // Scaled first so that the squares of a huge vector cannot overflow.
  const double largest = std::max({std::abs(x), std::abs(y), std::abs(z)});
  if (largest == 0.0) return std::nullopt;
  x /= largest;
  y /= largest;
  z /= largest;
  const double length = std::sqrt(x * x + y * y + z * z);
  return Vec3{static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// The polygon's face normal by Newell's method (the points' winding gives its direction).
std::optional<Vec3> face_normal(const std::vector<const graphics::SWVertex*>& points) {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i]->origin;
    const auto& b = points[(i + 1) % points.size()]->origin;
    x += (double{a.y} - b.y) * (double{a.z} + b.z);
    y += (double{a.z} - b.z) * (double{a.x} + b.x);
    z += (double{a.x} - b.x) * (double{a.y} + b.y);
  }
  return unit(x, y, z);
}

// A vertex as drawn; the key of the sharing is its exact bits.
struct DrawnVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;

  std::array<std::uint32_t, 8> bits() const {
    return {std::bit_cast<std::uint32_t>(position[0]), std::bit_cast<std::uint32_t>(position[1]),
            std::bit_cast<std::uint32_t>(position[2]), std::bit_cast<std::uint32_t>(normal[0]),
            std::bit_cast<std::uint32_t>(normal[1]),   std::bit_cast<std::uint32_t>(normal[2]),
            std::bit_cast<std::uint32_t>(uv[0]),       std::bit_cast<std::uint32_t>(uv[1])};
  }
};

struct BitsHash {
  std::size_t operator()(const std::array<std::uint32_t, 8>& bits) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const std::uint32_t word : bits) h = (h ^ word) * 0x100000001b3ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The vertices and triangles of one surface, vertices in order of first use.
struct PrimitiveBuilder {
  std::vector<DrawnVertex> vertices;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  std::unordered_map<std::array<std::uint32_t, 8>, std::uint32_t, BitsHash> index_of;

  std::uint32_t add(const DrawnVertex& vertex) {
    const auto [it, added] = index_of.try_emplace(vertex.bits(), static_cast<std::uint32_t>(vertices.size()));
    if (added) vertices.push_back(vertex);
    return it->second;
  }
};

// One side of a polygon: its surface index and UV indices (empty: UVs (0, 0)).
struct Side {
  std::uint16_t surface = 0;
  const std::vector<std::uint8_t>* uv_indices = nullptr;
};

class MeshBuilder {
 public:
  explicit MeshBuilder(const GfxObj& gfx) : gfx_(gfx) {}

  void add_polygon(std::uint16_t polygon_id, const graphics::Polygon& polygon) {
    polygon_id_ = polygon_id;
    const Side positive{polygon.pos_surface, &polygon.pos_uv_indices};
    std::optional<Side> negative;
    if (polygon.sides_type == kSidesTypeSameBoth) negative = positive;
    if (polygon.sides_type == graphics::kSidesTypeBoth) negative = Side{polygon.neg_surface, &polygon.neg_uv_indices};

    if (polygon.vertex_ids.size() < 3) {
      return leave_out(fmt::format("it has {} points, fewer than 3", polygon.vertex_ids.size()));
    }
    points_.clear();
    for (const std::uint16_t vertex_id : polygon.vertex_ids) {
      const graphics::SWVertex* vertex = gfx_.vertex_array.vertices.find(vertex_id);
      if (vertex == nullptr) return leave_out(fmt::format("it names vertex {}, which the vertex array does not hold", vertex_id));
      if (!finite(vertex->origin)) return leave_out(fmt::format("vertex {} has a coordinate that is not finite", vertex_id));
      points_.push_back(vertex);
    }
    if (!check_side(positive, polygon, "positive")) return;
    if (negative && !check_side(*negative, polygon, "negative")) return;

    const auto face = face_normal(points_);
    bool no_normal = false;
    drawn_.clear();
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const auto& origin = points_[i]->origin;
      const auto& stored = points_[i]->normal;
      auto normal = unit(stored.x, stored.y, stored.z);
      if (!normal) normal = face;
      if (!normal) no_normal = true;
      drawn_.push_back({{origin.x, origin.y, origin.z}, normal.value_or(Vec3{0.0f, 0.0f, 1.0f}), {0.0f, 0.0f}});
    }
    if (no_normal) warn("no usable normal: its points span no plane; normals set to (0, 0, 1)");
    bool uv_mended = false;
    draw_side(positive, false, uv_mended);
    if (negative) draw_side(*negative, true, uv_mended);
    if (uv_mended) warn("a UV that is not finite was set to 0");
  }

  ModelMesh finish(std::uint32_t gfx_obj_id) {
    ModelMesh mesh;
    mesh.gfx_obj_id = gfx_obj_id;
    for (auto& [surface_id, primitive] : primitives_) {
      MeshPrimitive entry{surface_id, static_cast<std::uint32_t>(mesh.positions.size()),
                          static_cast<std::uint32_t>(primitive.vertices.size()),
                          static_cast<std::uint32_t>(mesh.triangles.size()),
                          static_cast<std::uint32_t>(primitive.triangles.size())};
      for (const DrawnVertex& vertex : primitive.vertices) {
        mesh.positions.push_back(vertex.position);
        mesh.normals.push_back(vertex.normal);
        mesh.uvs.push_back(vertex.uv);
      }
      for (const auto& triangle : primitive.triangles) {
        mesh.triangles.push_back({triangle[0] + entry.first_vertex, triangle[1] + entry.first_vertex,
                                  triangle[2] + entry.first_vertex});
        mesh.triangle_surfaces.push_back(surface_id);
      }
      mesh.primitives.push_back(entry);
    }
    mesh.warnings = std::move(warnings_);
    return mesh;
  }

 private:
  void warn(std::string what) {
    warnings_.push_back(SceneWarning{gfx_.id, fmt::format("polygon {}: {}", polygon_id_, what)});
  }
  void leave_out(std::string why) { warn("left out: " + why); }

  bool check_side(const Side& side, const graphics::Polygon& polygon, std::string_view name) {
    if (side.surface >= gfx_.surfaces.size()) {
      leave_out(fmt::format("its {} side names surface index {}, past the {} surfaces", name, side.surface,
                            gfx_.surfaces.size()));
      return false;
    }
    const auto& uv_indices = *side.uv_indices;
    if (uv_indices.empty()) return true;
    if (uv_indices.size() != polygon.vertex_ids.size()) {
      leave_out(fmt::format("its {} side has {} UV indices for {} points", name, uv_indices.size(),
                            polygon.vertex_ids.size()));
      return false;
    }
    for (std::size_t i = 0; i < uv_indices.size(); ++i) {
      if (uv_indices[i] >= points_[i]->uvs.size()) {
        leave_out(fmt::format("its {} side names UV {} of vertex {}, which has {} UVs", name, uv_indices[i],
                              polygon.vertex_ids[i], points_[i]->uvs.size()));
        return false;
      }
    }
    return true;
  }

  // The fan from the first point, (v0, vi, vi+1); reversed (v0, vi+1, vi) with negated
  // normals for the negative side.
  void draw_side(const Side& side, bool negative, bool& uv_mended) {
    PrimitiveBuilder& primitive = primitives_[gfx_.surfaces[side.surface]];
    indices_.clear();
    for (std::size_t i = 0; i < drawn_.size(); ++i) {
      DrawnVertex vertex = drawn_[i];
      if (!side.uv_indices->empty()) {
        const auto& stored = points_[i]->uvs[(*side.uv_indices)[i]];
        vertex.uv = {stored.u, stored.v};
        for (float& value : vertex.uv) {
          if (!std::isfinite(value)) {
            value = 0.0f;
            uv_mended = true;
          }
        }
      }
      if (negative) {
        for (float& value : vertex.normal) value = -value;
      }
      indices_.push_back(primitive.add(vertex));
    }
    for (std::size_t i = 1; i + 1 < indices_.size(); ++i) {
      if (negative) {
        primitive.triangles.push_back({indices_[0], indices_[i + 1], indices_[i]});
      } else {
        primitive.triangles.push_back({indices_[0], indices_[i], indices_[i + 1]});
      }
    }
  }

  const GfxObj& gfx_;
  std::uint16_t polygon_id_ = 0;
  std::vector<const graphics::SWVertex*> points_;
  std::vector<DrawnVertex> drawn_;
  std::vector<std::uint32_t> indices_;
  std::map<std::uint32_t, PrimitiveBuilder> primitives_;  // by surface id, ascending
  std::vector<SceneWarning> warnings_;
};

}  // namespace

std::expected<ModelMesh, SceneError> model_mesh(const DatDatabase& portal, std::uint32_t gfx_obj_id) {
  const auto bytes = portal.get_file(gfx_obj_id);
  if (!bytes) return std::unexpected(SceneError{gfx_obj_id, fmt::format("GfxObj 0x{:08X}: {}", gfx_obj_id, bytes.error().message())});
  dat::Reader reader(*bytes);
  auto gfx = GfxObj::unpack(reader);
  if (!gfx) return std::unexpected(SceneError{gfx_obj_id, fmt::format("GfxObj 0x{:08X}: {}", gfx_obj_id, gfx.error().message())});
  // Warnings name the record by the id it was read under.
  gfx->id = gfx_obj_id;
  MeshBuilder builder(*gfx);
  if ((gfx->flags & dat::file_type::kGfxObjHasDrawing) != 0) {
    for (const auto& [polygon_id, polygon] : gfx->drawing_polygons) builder.add_polygon(polygon_id, polygon);
  }
  return builder.finish(gfx_obj_id);
}

}  // namespace quillfen::audit
