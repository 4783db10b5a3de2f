// What a scene draws, measured: its placed meshes with their transforms, the drawn
// triangle and vertex counts, and the area of its triangles per surface category.
#include <cmath>

#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {

namespace {

// Category name used for every surface that category_of gives no category for. All such surfaces
// pool their area under this one key.
constexpr std::string_view kFailed = "failed";

// Returns null when the scene has no mesh for the id. Callers then skip that placement or part.
const ModelMesh* find_mesh(const LandblockScene& scene, std::uint32_t gfx_obj_id) {
  const auto found = scene.meshes.find(gfx_obj_id);
  return found == scene.meshes.end() ? nullptr : found->second.get();
}

// Sums area per category display name, so distinct surfaces in one category merge. For example,
// areas 2 and 3 on two surfaces of the same category give 5.
std::map<std::string, double> by_category(const std::map<std::uint32_t, double>& by_surface,
                                          const SurfaceCategoryOf& category_of) {
  std::map<std::string, double> areas;
  for (const auto& [surface_id, area] : by_surface) {
    const auto category = category_of(surface_id);
    areas[category ? std::string(dat::surface_classify::display_name(*category)) : std::string(kFailed)] += area;
  }
  return areas;
}

}  // namespace

namespace {

// Hands each drawn mesh to `each` in placement order, then part order, without gathering
// them: a scene may hold half a million part nodes.
template <class Each>
void for_each_placed_mesh(const LandblockScene& scene, Each&& each) {
  for (std::size_t i = 0; i < scene.placements.size(); ++i) {
    const ScenePlacement& placement = scene.placements[i];
    const Transform outer = node_transform(placement.frame);
    // A placement's own mesh carries no part index and no scale, and is placed by the placement's
    // transform alone.
    if (placement.has_mesh) {
      if (const ModelMesh* mesh = find_mesh(scene, placement.model_id)) {
        each(PlacedMesh{mesh, i, std::nullopt, std::nullopt, outer});
      }
    }
    for (const ScenePart& part : placement.parts) {
      if (!part.has_mesh) continue;
      if (const ModelMesh* mesh = find_mesh(scene, part.gfx_obj_id)) {
        // A part is placed by the placement's transform composed with its own. Its scale is kept
        // as well so that area can be measured at that scale.
        each(PlacedMesh{mesh, i, part.index, part.scale, compose(outer, node_transform(part.frame, part.scale))});
      }
    }
  }
}

}  // namespace

// Unlike for_each_placed_mesh, this gathers every placed mesh into memory at once.
std::vector<PlacedMesh> placed_meshes(const LandblockScene& scene) {
  std::vector<PlacedMesh> placed;
  for_each_placed_mesh(scene, [&placed](const PlacedMesh& mesh) { placed.push_back(mesh); });
  return placed;
}

// Each triangle's area is half the length of the cross product of its two edges. The per-axis
// scale is applied to the edges first, since rotation and translation leave area unchanged. For
// example, (0,0,0), (1,0,0), (0,1,0) at scale (2,3,1) gives edges (2,0,0) and (0,3,0), a cross
// product of length 6, and area 3.
std::map<std::uint32_t, double> mesh_area_by_surface(const ModelMesh& mesh,
                                                     const std::optional<std::array<float, 3>>& scale) {
  std::map<std::uint32_t, double> areas;
  const std::array<double, 3> s = scale ? std::array<double, 3>{(*scale)[0], (*scale)[1], (*scale)[2]}
                                        : std::array<double, 3>{1.0, 1.0, 1.0};
  for (const MeshPrimitive& primitive : mesh.primitives) {
    double sum = 0.0;
    // A primitive covers the triangles from first_triangle up to, but not including,
    // first_triangle + triangle_count.
    for (std::uint32_t t = primitive.first_triangle; t < primitive.first_triangle + primitive.triangle_count; ++t) {
      const auto& triangle = mesh.triangles[t];
      const auto& a = mesh.positions[triangle[0]];
      const auto& b = mesh.positions[triangle[1]];
      const auto& c = mesh.positions[triangle[2]];
      std::array<double, 3> u{};
      std::array<double, 3> v{};
      for (std::size_t k = 0; k < 3; ++k) {
        u[k] = (double{b[k]} - a[k]) * s[k];
        v[k] = (double{c[k]} - a[k]) * s[k];
      }
      const double x = u[1] * v[2] - u[2] * v[1];
      const double y = u[2] * v[0] - u[0] * v[2];
      const double z = u[0] * v[1] - u[1] * v[0];
      sum += 0.5 * std::sqrt(x * x + y * y + z * z);
    }
    // Primitives sharing a surface id add into one entry.
    areas[primitive.surface_id] += sum;
  }
  return areas;
}

// Measures the mesh unscaled.
std::map<std::string, double> area_by_category(const ModelMesh& mesh, const SurfaceCategoryOf& category_of) {
  return by_category(mesh_area_by_surface(mesh), category_of);
}

std::map<std::string, double> area_by_category(const LandblockScene& scene, const SurfaceCategoryOf& category_of) {
  // Per surface first, each distinct (mesh, scale) measured once: a model placed a hundred
  // times is one measurement, and the category of each surface is asked once.
  std::map<std::pair<const ModelMesh*, std::optional<std::array<float, 3>>>, std::map<std::uint32_t, double>> measured;
  std::map<std::uint32_t, double> by_surface;
  for_each_placed_mesh(scene, [&](const PlacedMesh& placed) {
    // The scale is part of the key because the same mesh at another scale has another area. Only
    // the first sighting of a pair measures it.
    auto [it, added] = measured.try_emplace({placed.mesh, placed.scale});
    if (added) it->second = mesh_area_by_surface(*placed.mesh, placed.scale);
    // Adding on every placement means a model placed a hundred times contributes a hundred times
    // its area.
    for (const auto& [surface_id, area] : it->second) by_surface[surface_id] += area;
  });
  return by_category(by_surface, category_of);
}

// A mesh drawn at several placements or parts is counted once for each. Vertices are counted as
// stored positions.
SceneCounts drawn_counts(const LandblockScene& scene) {
  SceneCounts counts;
  for_each_placed_mesh(scene, [&counts](const PlacedMesh& placed) {
    counts.triangles += placed.mesh->triangles.size();
    counts.vertices += placed.mesh->positions.size();
  });
  return counts;
}

}  // namespace quillfen::audit
