// model_mesh and landblock_scene: the library's meshes and scenes with numpy views of
// their arrays, the placements of a scene, and the area of their triangles per category.
// A scene's arrays are its placed triangles, flattened into landblock space once, without
// the GIL, when the scene is read.
#include "scene_binding.hpp"

#include <fmt/format.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>

#include "dat_binding.hpp"
#include "python_errors.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "tool-support/gltf_surfaces.hpp"
#include "tool-support/gltf_writer.hpp"

namespace quillfen::python {
namespace {

// The most placed vertices a flattened scene holds (512 MB of arrays): far above any real
// landblock, far below what a crafted one placing a large mesh many times would ask for.
constexpr std::uint64_t kMaxFlatVertices = std::uint64_t{1} << 24;

// Narrows a Python int to a landblock key and raises ValueError for anything outside 0 to 0xFFFF,
// so a key such as 0x1A9B4 is rejected instead of silently wrapping to 0xA9B4 in the cast.
std::uint16_t scene_key(long long key) {
  if (key < 0 || key > 0xFFFF) throw py::value_error(fmt::format("landblock key {} is not a 16-bit key", key));
  return static_cast<std::uint16_t>(key);
}

// Narrows a Python int to a 32-bit record id. Both ends are checked first because the cast would
// otherwise wrap: -1 would become 0xFFFFFFFF and name a different record instead of raising
// ValueError.
std::uint32_t record_id(long long id) {
  if (id < 0 || id > 0xFFFFFFFFLL) throw py::value_error(fmt::format("record id {} is not a 32-bit id", id));
  return static_cast<std::uint32_t>(id);
}

// A read-only numpy view of `values` as rows of K, kept alive by `owner`.
template <class T, std::size_t K>
py::array_t<T> rows_view(const std::vector<std::array<T, K>>& values, const py::handle& owner) {
  // Shape is (rows, K) and strides step K*sizeof(T) bytes per row and sizeof(T) per column, so
  // float rows of 3 give strides (12, 4) over the vector's own storage. An empty vector passes
  // nullptr instead of touching front(). Passing `owner` as base makes numpy hold the Python
  // object rather than copy the data.
  py::array_t<T> array({static_cast<py::ssize_t>(values.size()), static_cast<py::ssize_t>(K)},
                       {static_cast<py::ssize_t>(K * sizeof(T)), static_cast<py::ssize_t>(sizeof(T))},
                       values.empty() ? nullptr : values.front().data(), owner);
  // The view aliases vectors the Python object keeps, which may be a const mesh shared with other
  // objects. Clearing the write flag makes numpy reject in-place writes from Python.
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

// One-dimensional counterpart of rows_view, for per-triangle columns. It uses the same
// empty-vector and owner handling and is also made read-only.
template <class T>
py::array_t<T> column_view(const std::vector<T>& values, const py::handle& owner) {
  py::array_t<T> array({static_cast<py::ssize_t>(values.size())}, {static_cast<py::ssize_t>(sizeof(T))},
                       values.empty() ? nullptr : values.data(), owner);
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

// Builds a new Python list on every property access, with one entry per warning in stored order.
py::list warning_list(const std::vector<audit::SceneWarning>& warnings) {
  py::list list;
  for (const auto& warning : warnings) list.append(warning);
  return list;
}

// The surfaces of `meshes`, decoded and classified as the audit does them.
template <class Meshes>
SurfaceCategories categories_of(const py::object& portal, const Meshes& meshes) {
  // Collects the surface id of every primitive of every mesh. The sort and unique leave each id
  // once, so a surface shared by many meshes is decoded only once.
  std::vector<std::uint32_t> ids;
  for (const audit::ModelMesh* mesh : meshes) {
    for (const auto& primitive : mesh->primitives) ids.push_back(primitive.surface_id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // Decoding runs on the portal Dat through run_on. The result map is built inside the callback
  // and returned out of it.
  return run_on(portal.cast<const PyDat&>(), [&ids](DatHandle& handle) {
    const audit::LandblockAudit audited = audit::audit_surfaces(handle.db(), 0, ids);
    SurfaceCategories categories;
    for (const std::uint32_t id : ids) categories.emplace(id, std::nullopt);
    for (const auto& surface : audited.surfaces) categories[surface.id] = surface.category;
    return categories;
  });
}

// A document as GLB bytes, its surfaces decoded from `portal` as the export decodes them.
py::bytes glb_bytes(const py::object& portal, const tool::GltfDocument& document, const std::string& paint) {
  // Any string other than 'texture' or 'category' raises ValueError before the Dat is touched.
  // 'texture' keeps the default set here.
  tool::ScenePaint how = tool::ScenePaint::Texture;
  if (paint == "category") {
    how = tool::ScenePaint::Category;
  } else if (paint != "texture") {
    throw py::value_error(fmt::format("paint must be 'texture' or 'category', not '{}'", paint));
  }
  // The GLB is written on the portal Dat. Its bytes are then copied into a Python bytes object, so
  // the vector can go when this function returns.
  const std::vector<std::uint8_t> glb = run_on(
      portal.cast<const PyDat&>(), [&](DatHandle& handle) { return tool::document_glb(document, handle.db(), how); });
  return py::bytes(reinterpret_cast<const char*>(glb.data()), glb.size());
}

// std::map iterates in name order, so the dict's keys come out sorted alphabetically, e.g. 'Stone'
// before 'Wood'.
py::dict area_dict(const std::map<std::string, double>& areas) {
  py::dict dict;
  for (const auto& [name, area] : areas) dict[py::str(name)] = area;
  return dict;
}

// The returned function holds `categories` by reference, so it must be used while that map lives,
// as the immediate area_by_category calls do. An id missing from the map yields nullopt, the same
// as a surface that failed to decode.
audit::SurfaceCategoryOf lookup(const SurfaceCategories& categories) {
  return [&categories](std::uint32_t id) -> std::optional<dat::surface_classify::SurfaceCategory> {
    const auto found = categories.find(id);
    return found == categories.end() ? std::nullopt : found->second;
  };
}

// Existence is checked inside the Dat callback before decoding, so an absent id raises
// NotFoundError rather than a decode Error. Read carries both outcomes out of run_on so the
// raising happens after it returns.
PyModelMesh read_model_mesh(const PyDat& portal, long long id) {
  const std::uint32_t gfx_obj_id = record_id(id);
  struct Read {
    bool present = false;
    std::expected<audit::ModelMesh, audit::SceneError> mesh;
  };
  Read read = run_on(portal, [gfx_obj_id](DatHandle& handle) {
    if (!handle.db().files().contains(gfx_obj_id)) return Read{false, {}};
    return Read{true, audit::model_mesh(handle.db(), gfx_obj_id)};
  });
  if (!read.present) raise_dat_error(dat::dat_error::NotFound{gfx_obj_id});
  if (!read.mesh) raise_error(read.mesh.error().reason);
  // The portal is left None and the category cache empty here. The model_mesh binding attaches the
  // portal object afterwards.
  return PyModelMesh{std::make_shared<const audit::ModelMesh>(std::move(*read.mesh)), py::none(), {}};
}

// Reserves from drawn_counts so the push_backs below fill without reallocating. Each placed mesh's
// vertices are moved into landblock space by its transform and narrowed to float. UVs are copied
// as they are, and each triangle records its placement's index.
FlatScene flatten(const audit::LandblockScene& scene) {
  FlatScene flat;
  const audit::SceneCounts counts = audit::drawn_counts(scene);
  flat.positions.reserve(counts.vertices);
  flat.normals.reserve(counts.vertices);
  flat.uvs.reserve(counts.vertices);
  flat.triangles.reserve(counts.triangles);
  flat.surfaces.reserve(counts.triangles);
  flat.placements.reserve(counts.triangles);
  for (const audit::PlacedMesh& placed : audit::placed_meshes(scene)) {
    const audit::ModelMesh& mesh = *placed.mesh;
    // base is the count of vertices already emitted. It fits in 32 bits because
    // read_landblock_scene only flattens scenes of at most kMaxFlatVertices.
    const auto base = static_cast<std::uint32_t>(flat.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
      const auto p = audit::transform_point(placed.transform, mesh.positions[i]);
      const auto n = audit::transform_normal(placed.transform, mesh.normals[i]);
      flat.positions.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      flat.normals.push_back({static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])});
      flat.uvs.push_back(mesh.uvs[i]);
    }
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
      const auto& triangle = mesh.triangles[t];
      // Local indices are shifted by base. If the first placed mesh had 4 vertices, the second
      // mesh's triangle {0, 1, 2} becomes {4, 5, 6}.
      flat.triangles.push_back({triangle[0] + base, triangle[1] + base, triangle[2] + base});
      flat.surfaces.push_back(mesh.triangle_surfaces[t]);
      flat.placements.push_back(static_cast<std::uint32_t>(placed.placement));
    }
  }
  return flat;
}

// Both arguments must be Dat objects, since the casts throw otherwise. The scene keeps those
// Python objects, so later area_by_category and to_glb calls can decode surfaces from the same
// portal.
PyLandblockScene read_landblock_scene(const py::object& portal_object, const py::object& cell_object, long long key) {
  const std::uint16_t landblock = scene_key(key);
  const auto& portal = portal_object.cast<const PyDat&>();
  const auto& cell = cell_object.cast<const PyDat&>();
  struct Read {
    audit::LandblockScene scene;
    std::uint64_t vertices = 0;
    FlatScene flat;
  };
  Read read = run_on(portal, cell, [landblock](DatHandle& p, DatHandle& c) {
    Read result{audit::landblock_scene(p.db(), c.db(), landblock), 0, {}};
    result.vertices = audit::drawn_counts(result.scene).vertices;
    if (result.vertices <= kMaxFlatVertices) result.flat = flatten(result.scene);
    return result;
  });
  // The error is raised only after run_on has returned, outside the Dat callback.
  if (read.vertices > kMaxFlatVertices) {
    raise_error(fmt::format("landblock 0x{:04X} places {} vertices, more than the {} a scene's arrays hold", landblock,
                            read.vertices, kMaxFlatVertices));
  }
  return PyLandblockScene{std::move(read.scene), std::move(read.flat), portal_object, cell_object, {}};
}

// CellObject breaks out to the shared return after the switch. Any value outside the three cases
// listed also ends up as "cell_object".
const char* kind_name(audit::PlacementKind kind) {
  switch (kind) {
    case audit::PlacementKind::Object:
      return "object";
    case audit::PlacementKind::Building:
      return "building";
    case audit::PlacementKind::CellObject:
      break;
  }
  return "cell_object";
}

// Works on any sized, indexable container, e.g. three values for a translation, four for a
// rotation quaternion, or three for a scale.
py::tuple tuple_of(const auto& values) {
  py::tuple tuple(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) tuple[i] = values[i];
  return tuple;
}

// Registers the four part types that ModelMesh and LandblockScene hand out: warnings, primitives,
// scene parts and placements. All are exposed read-only.
void bind_parts(py::module_& module) {
  py::class_<audit::SceneWarning>(module, "SceneWarning",
                                  "Something a mesh or scene left out or mended: the record it is about "
                                  "(GfxObj, SetupModel, LandblockInfo or EnvCell) and what and why.")
      .def_readonly("record_id", &audit::SceneWarning::record_id, "The record's id.")
      .def_readonly("message", &audit::SceneWarning::message, "What was left out or mended, and why.")
      .def("__repr__", [](const audit::SceneWarning& w) {
        // The record id is shown as eight hex digits, e.g. 0x01000ABC.
        return fmt::format("<quillfen.SceneWarning 0x{:08X} {}>", w.record_id, w.message);
      });

  py::class_<audit::MeshPrimitive>(module, "MeshPrimitive",
                                   "The triangles of one surface within a mesh: a run of its vertices and of its "
                                   "triangles.")
      .def_readonly("surface_id", &audit::MeshPrimitive::surface_id, "The Surface's id.")
      .def_readonly("first_vertex", &audit::MeshPrimitive::first_vertex, "Its first vertex in the mesh's arrays.")
      .def_readonly("vertex_count", &audit::MeshPrimitive::vertex_count, "How many vertices it has.")
      .def_readonly("first_triangle", &audit::MeshPrimitive::first_triangle, "Its first triangle.")
      .def_readonly("triangle_count", &audit::MeshPrimitive::triangle_count, "How many triangles it has.")
      .def("__repr__", [](const audit::MeshPrimitive& p) {
        return fmt::format("<quillfen.MeshPrimitive 0x{:08X} vertices={} triangles={}>", p.surface_id,
                           p.vertex_count, p.triangle_count);
      });

  // A part's translation, rotation and scale are turned into tuples on each access. scale gives
  // None when the part stores no scale.
  py::class_<audit::ScenePart>(module, "ScenePart",
                               "One part of a placed SetupModel: its GfxObj, frame, scale and parent index.")
      .def_readonly("index", &audit::ScenePart::index, "Its index among the SetupModel's parts.")
      .def_readonly("gfx_obj_id", &audit::ScenePart::gfx_obj_id, "The GfxObj it draws.")
      .def_property_readonly("name", &audit::part_node_name, "Its node's name, e.g. 'part 0 0x01000ABC'.")
      .def_property_readonly(
          "translation", [](const audit::ScenePart& p) { return tuple_of(p.frame.translation); },
          "Its frame's origin (x, y, z) in its SetupModel's space.")
      .def_property_readonly(
          "rotation", [](const audit::ScenePart& p) { return tuple_of(p.frame.rotation); },
          "Its frame's rotation as a unit quaternion (x, y, z, w).")
      .def_property_readonly(
          "scale", [](const audit::ScenePart& p) -> py::object { return p.scale ? py::object(tuple_of(*p.scale)) : py::none(); },
          "Its scale (x, y, z), or None without one.")
      .def_readonly("parent_index", &audit::ScenePart::parent_index, "Its parent index as stored, or None.")
      .def_readonly("has_mesh", &audit::ScenePart::has_mesh, "Whether its GfxObj was read (its mesh is in meshes).")
      .def("__repr__", [](const audit::ScenePart& p) { return fmt::format("<quillfen.ScenePart {}>", audit::part_node_name(p)); });

  // kind is returned as the text from kind_name rather than the enum, so Python sees one of three
  // strings.
  py::class_<audit::ScenePlacement>(module, "ScenePlacement",
                                    "One placed model of a landblock, in landblock coordinates: a LandblockInfo "
                                    "object or building, or an object of an EnvCell.")
      .def_property_readonly(
          "kind", [](const audit::ScenePlacement& p) { return kind_name(p.kind); },
          "'object', 'building' or 'cell_object'.")
      .def_readonly("index", &audit::ScenePlacement::index, "Its index within its list.")
      .def_readonly("cell_id", &audit::ScenePlacement::cell_id, "The EnvCell's id for a cell object, else 0.")
      .def_readonly("model_id", &audit::ScenePlacement::model_id, "The GfxObj or SetupModel it places.")
      .def_property_readonly("name", &audit::placement_node_name, "Its node's name, e.g. 'object 0 0x02000123'.")
      .def_property_readonly(
          "translation", [](const audit::ScenePlacement& p) { return tuple_of(p.frame.translation); },
          "Its frame's origin (x, y, z) in landblock coordinates.")
      .def_property_readonly(
          "rotation", [](const audit::ScenePlacement& p) { return tuple_of(p.frame.rotation); },
          "Its frame's rotation as a unit quaternion (x, y, z, w).")
      .def_readonly("has_mesh", &audit::ScenePlacement::has_mesh, "For a GfxObj: whether its mesh is in meshes.")
      .def_readonly("parts", &audit::ScenePlacement::parts, "For a SetupModel: its ScenePart list, in part order.")
      .def("__repr__", [](const audit::ScenePlacement& p) {
        return fmt::format("<quillfen.ScenePlacement {}>", audit::placement_node_name(p));
      });
}

}  // namespace

// The part types are bound first. The mesh and scene classes and the two module functions follow.
void bind_scenes(py::module_& module) {
  bind_parts(module);

  // Array properties take `self` as a py::object so it can be each view's base. A view then keeps
  // the ModelMesh, and with it the shared mesh, alive for as long as the view exists.
  py::class_<PyModelMesh>(module, "ModelMesh",
                          "The drawn triangles of one GfxObj in its own space (DAT space: metres, z up): numpy "
                          "arrays, one primitive per surface, and what was left out or mended.")
      .def_property_readonly(
          "gfx_obj_id", [](const PyModelMesh& m) { return m.mesh->gfx_obj_id; }, "The GfxObj's id.")
      .def_property_readonly(
          "positions", [](py::object self) { return rows_view(self.cast<const PyModelMesh&>().mesh->positions, self); },
          "float32 (N, 3): each vertex's position.")
      .def_property_readonly(
          "normals", [](py::object self) { return rows_view(self.cast<const PyModelMesh&>().mesh->normals, self); },
          "float32 (N, 3): each vertex's unit normal.")
      .def_property_readonly(
          "uvs", [](py::object self) { return rows_view(self.cast<const PyModelMesh&>().mesh->uvs, self); },
          "float32 (N, 2): each vertex's (u, v) as stored; (0, 0) for a side without UVs.")
      .def_property_readonly(
          "triangles", [](py::object self) { return rows_view(self.cast<const PyModelMesh&>().mesh->triangles, self); },
          "uint32 (M, 3): each triangle's vertex indices.")
      .def_property_readonly(
          "surface",
          [](py::object self) { return column_view(self.cast<const PyModelMesh&>().mesh->triangle_surfaces, self); },
          "uint32 (M,): each triangle's Surface id.")
      .def_property_readonly(
          "primitives", [](const PyModelMesh& m) { return m.mesh->primitives; },
          "The MeshPrimitive of each surface, ascending by id.")
      .def_property_readonly(
          "warnings", [](const PyModelMesh& m) { return warning_list(m.mesh->warnings); },
          "The SceneWarning of each polygon left out or mended.")
      .def(
          "area_by_category",
          [](PyModelMesh& m) {
            // Categories are decoded on the first call and cached on the object, which is why this
            // binding takes a non-const ModelMesh. Later calls reuse the cache.
            if (!m.categories) m.categories = categories_of(m.portal, std::vector{m.mesh.get()});
            return area_dict(audit::area_by_category(*m.mesh, lookup(*m.categories)));
          },
          "Square metres of triangles per category name ('Stone', ...), both drawn sides counted; surfaces "
          "that fail to decode under 'failed'. The surfaces are decoded and classified as the audit does.")
      .def(
          "to_glb",
          [](const PyModelMesh& m, const std::string& paint) {
            // The glTF document is rebuilt from the shared mesh on every call. Nothing is cached
            // between exports.
            const tool::GltfDocument document = tool::gfx_obj_document(m.mesh);
            return glb_bytes(m.portal, document, paint);
          },
          py::arg("paint") = "texture",
          "The mesh as a GLB file's bytes, equal to the file `quillfen export --models` writes for it: one root "
          "node turning DAT space (z up) to glTF's (y up), one material per surface. `paint` is 'texture' "
          "(the decoded images) or 'category' (each surface its audit category's colour).")
      .def("__repr__", [](const PyModelMesh& m) {
        return fmt::format("<quillfen.ModelMesh 0x{:08X} vertices={} triangles={} warnings={}>", m.mesh->gfx_obj_id,
                           m.mesh->positions.size(), m.mesh->triangles.size(), m.mesh->warnings.size());
      });

  // Holds the scene as the library read it together with its flattened arrays. The flattened
  // arrays are the ones its numpy properties view.
  py::class_<PyLandblockScene>(module, "LandblockScene",
                               "Everything one landblock places, with its placed triangles as numpy arrays in "
                               "landblock space (DAT space: metres, z up), each mesh carried by its placement's "
                               "frame and, for a part, the part's frame and scale.")
      .def_property_readonly(
          "key", [](const PyLandblockScene& s) { return s.scene.landblock; }, "The landblock key.")
      .def_property_readonly(
          "landblock", [](const PyLandblockScene& s) { return fmt::format("0x{:04X}", s.scene.landblock); },
          "The key as text, e.g. '0xA9B4'.")
      .def_property_readonly(
          "positions", [](py::object self) { return rows_view(self.cast<const PyLandblockScene&>().flat.positions, self); },
          "float32 (N, 3): every placed vertex in landblock space.")
      .def_property_readonly(
          "normals", [](py::object self) { return rows_view(self.cast<const PyLandblockScene&>().flat.normals, self); },
          "float32 (N, 3): every placed vertex's unit normal in landblock space.")
      .def_property_readonly(
          "uvs", [](py::object self) { return rows_view(self.cast<const PyLandblockScene&>().flat.uvs, self); },
          "float32 (N, 2): every placed vertex's (u, v).")
      .def_property_readonly(
          "triangles", [](py::object self) { return rows_view(self.cast<const PyLandblockScene&>().flat.triangles, self); },
          "uint32 (M, 3): every placed triangle's vertex indices.")
      .def_property_readonly(
          "surface", [](py::object self) { return column_view(self.cast<const PyLandblockScene&>().flat.surfaces, self); },
          "uint32 (M,): each placed triangle's Surface id.")
      .def_property_readonly(
          "placement",
          [](py::object self) { return column_view(self.cast<const PyLandblockScene&>().flat.placements, self); },
          "uint32 (M,): each placed triangle's index into placements.")
      .def_property_readonly(
          "placements",
          [](py::object self) {
            // reference_internal hands out each ScenePlacement as a reference into
            // scene.placements and ties its lifetime to self. The placements vector is not changed
            // after construction, so those references stay valid.
            const auto& placements = self.cast<const PyLandblockScene&>().scene.placements;
            py::list list(placements.size());
            for (std::size_t i = 0; i < placements.size(); ++i) {
              list[i] = py::cast(&placements[i], py::return_value_policy::reference_internal, self);
            }
            return list;
          },
          "The ScenePlacement of every LandblockInfo object, then building, then EnvCell object (cells "
          "ascending), each list in file order.")
      .def_property_readonly(
          "meshes",
          [](const PyLandblockScene& s) {
            // Each ModelMesh shares the scene's mesh pointer and portal but starts with an empty
            // category cache. Its area_by_category decodes on its own, apart from the scene's
            // cache.
            py::dict dict;
            for (const auto& [id, mesh] : s.scene.meshes) dict[py::int_(id)] = PyModelMesh{mesh, s.portal, {}};
            return dict;
          },
          "Each distinct GfxObj's ModelMesh in its own space, by id: what the placements place.")
      .def_property_readonly(
          "warnings", [](const PyLandblockScene& s) { return warning_list(s.scene.warnings); },
          "The SceneWarning of everything left out or mended, each once.")
      .def(
          "area_by_category",
          [](PyLandblockScene& s) {
            // The scene's cache covers the surfaces of every distinct mesh at once. It is filled
            // on the first call and reused afterwards.
            if (!s.categories) {
              std::vector<const audit::ModelMesh*> meshes;
              for (const auto& [id, mesh] : s.scene.meshes) meshes.push_back(mesh.get());
              s.categories = categories_of(s.portal, meshes);
            }
            // Areas are summed over the whole scene rather than per mesh. The docstring says this
            // counts placed triangles with part scales applied.
            return area_dict(audit::area_by_category(s.scene, lookup(*s.categories)));
          },
          "Square metres of placed triangles per category name ('Stone', ...), both drawn sides counted and "
          "part scales applied; surfaces that fail to decode under 'failed'. The surfaces are decoded and "
          "classified as the audit does.")
      .def(
          "to_glb",
          [](const PyLandblockScene& s, const std::string& paint) {
            // Builds the landblock document from the stored scene on each call and writes it with
            // the portal Dat.
            return glb_bytes(s.portal, tool::landblock_document(s.scene), paint);
          },
          py::arg("paint") = "texture",
          "The scene as a GLB file's bytes, equal to the file `quillfen export --scenes` writes for it: the "
          "root 'landblock 0xA9B4' turning DAT space (z up) to glTF's (y up), a node per placement and part, "
          "one mesh per GfxObj, one material per surface. `paint` is 'texture' or 'category'.")
      .def("__repr__", [](const PyLandblockScene& s) {
        // Vertex and triangle counts come from the flattened arrays. Placement and warning counts
        // come from the scene.
        return fmt::format("<quillfen.LandblockScene 0x{:04X} placements={} vertices={} triangles={} warnings={}>",
                           s.scene.landblock, s.scene.placements.size(), s.flat.positions.size(),
                           s.flat.triangles.size(), s.scene.warnings.size());
      });

  // The portal object is attached after reading. The returned ModelMesh can then decode its
  // surfaces later for area_by_category and to_glb.
  module.def(
      "model_mesh",
      [](const py::object& portal, long long id) {
        PyModelMesh mesh = read_model_mesh(portal.cast<const PyDat&>(), id);
        mesh.portal = portal;
        return mesh;
      },
      py::arg("portal"), py::arg("id"),
      "The mesh of GfxObj `id`: its drawing polygons as fans, both sides where a polygon draws them, one "
      "primitive per surface. Polygons that cannot be drawn are left out with a warning. Raises NotFoundError "
      "for an id the DAT lacks and Error for a GfxObj that does not decode.");
  // Bound directly to read_landblock_scene. Key range checking and the vertex cap both happen
  // there.
  module.def("landblock_scene", &read_landblock_scene, py::arg("portal"), py::arg("cell"), py::arg("key"),
             "The scene of landblock `key` (0 to 0xFFFF): every placement with its model, frame and parts, and "
             "its placed triangles in landblock space. Records that cannot be read leave placements without "
             "meshes and a warning; a landblock the cell DAT lacks is an empty scene.");
}

}  // namespace quillfen::python
