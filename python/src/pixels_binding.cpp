// Pixels: a surface or a texture as an RGBA numpy array, and the audit's statistics and
// classifier over such arrays.
#include "pixels_binding.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <pybind11/stl.h>

#include "dat_binding.hpp"
#include "python_enums.hpp"
#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/surface_classify.hpp"
#include "record_binding.hpp"
#include "rgba_array.hpp"

namespace quillfen::python {
namespace {

namespace sc = dat::surface_classify;
namespace ft = dat::file_type;

// Converts surfaces and textures to RGBA numpy arrays, and exposes the audit's image statistics
// and classifier. decode_surface and texture_to_rgba build a pixel buffer in C++ and move it into
// rgba_array. Decoding failures become SurfaceError or TextureError. texture_to_rgba picks its
// palette source from its argument: a Dat's portal palettes, a Python callable wrapped in
// CallableLookup, or none. It releases the GIL during conversion, and CallableLookup takes the GIL
// back for each lookup. measure produces Stats from an array, and Python can also build Stats
// directly to feed classify.
py::array_t<std::uint8_t> decode_surface(const PyDat& portal, std::uint32_t surface_id) {
  // A PixelBudget is made per call and dropped afterwards; nothing carries over between
  // decode_surface calls.
  auto decoded = run_on(portal, [surface_id](DatHandle& handle) {
    audit::PixelBudget budget;
    return audit::decode_surface(surface_id, handle.db(), budget);
  });
  // The error is raised before the image is touched.
  if (!decoded) raise_surface_error(surface_id, decoded.error());
  audit::SurfaceImage& surface = *decoded;
  // The pixel vector is moved into the array, so surface.image.pixels is left moved-from.
  return rgba_array(std::move(surface.image.pixels), surface.image.width, surface.image.height);
}

// A palette lookup that calls Python. A lookup that raises fails the conversion, and its
// exception is raised again once the conversion has returned.
struct CallableLookup {
  py::object function;
  // Holds the exception of the last failed lookup. emplace replaces any earlier one, so if
  // to_rgba8 makes several failing lookups, only the latest is raised again.
  std::optional<py::error_already_set> raised;

  // to_rgba8 calls this with the GIL released, so it takes the GIL back itself before calling into
  // Python.
  std::expected<ft::Palette, std::string> operator()(std::uint32_t id) {
    const py::gil_scoped_acquire gil;
    try {
      const py::object result = function(id);
      if (!py::isinstance<ft::Palette>(result)) {
        // A non-Palette result is made into a TypeError here, so it is stored through the same
        // catch path as an exception the function raised.
        throw py::type_error(fmt::format("the palette lookup returned {} for 0x{:08X}, not a Palette",
                                         py::repr(py::type::handle_of(result)).cast<std::string>(), id));
      }
      return result.cast<ft::Palette>();
    } catch (py::error_already_set& error) {
      raised.emplace(std::move(error));
    } catch (const py::builtin_exception& error) {
      // Sets the TypeError as the current Python error. The default-constructed error_already_set
      // then takes that current error over.
      error.set_error();
      raised.emplace();
    }
    // Both failure paths reach this line. to_rgba8 sees an ordinary failed lookup, and the stored
    // exception is raised later in its place.
    return std::unexpected(fmt::format("0x{:08X}: the palette lookup raised an exception", id));
  }
};

py::array_t<std::uint8_t> texture_to_rgba(const ft::Texture& texture, const py::object& palette_lookup) {
  std::expected<dat::RgbaImage, ft::TextureError> pixels;
  if (py::isinstance<PyDat>(palette_lookup)) {
    // With a Dat, palettes come from the portal database inside run_on. looked_up is a local that
    // is discarded afterwards.
    pixels = run_on(palette_lookup.cast<const PyDat&>(), [&texture](DatHandle& handle) {
      std::optional<std::uint32_t> looked_up;
      return ft::to_rgba8(texture, audit::portal_palette_lookup(handle.db(), looked_up));
    });
  } else if (palette_lookup.is_none()) {
    // No Python runs in this branch, so the GIL is released for the whole conversion. Any palette
    // lookup fails with the message below.
    const py::gil_scoped_release nogil;
    pixels = ft::to_rgba8(texture, [](std::uint32_t id) -> std::expected<ft::Palette, std::string> {
      return std::unexpected(fmt::format("0x{:08X}: no palette lookup was given", id));
    });
  } else {
    if (!PyCallable_Check(palette_lookup.ptr())) {
      throw py::type_error("palette_lookup must be a Dat, a callable that returns a Palette, or None");
    }
    // lookup is passed by std::ref so that the raised field set during conversion is the one read
    // afterwards. A copy would leave this object's field empty.
    CallableLookup lookup{palette_lookup, std::nullopt};
    {
      const py::gil_scoped_release nogil;
      pixels = ft::to_rgba8(texture, std::ref(lookup));
    }
    // This runs after the GIL is taken back at the end of the block above. The Python exception
    // wins over the TextureError that the failed lookup would otherwise produce.
    if (lookup.raised) throw std::move(*lookup.raised);
  }
  if (!pixels) raise_texture_error(pixels.error());
  // Width and height are read before pixels->pixels is moved. rgba_array's arguments are evaluated
  // in an unspecified order, so reading them inline could read after the move.
  const std::uint32_t width = pixels->width;
  const std::uint32_t height = pixels->height;
  return rgba_array(std::move(pixels->pixels), width, height);
}

using ImageArray = py::array_t<std::uint8_t, py::array::c_style>;

// The c_style array type makes pybind11 deliver a C-contiguous uint8 array, converting if needed,
// so data() can be read as one flat row-major buffer.
sc::ImageStats measure(const ImageArray& rgba) {
  if (rgba.ndim() != 3 || rgba.shape(2) != 4) {
    throw py::value_error(fmt::format("measure takes an RGBA image of shape (height, width, 4), not one of {} axes",
                                      rgba.ndim()));
  }
  // Sizes that do not fit in 32 bits are refused here, before the casts below would cut them.
  if (rgba.shape(0) > 0xFFFFFFFF || rgba.shape(1) > 0xFFFFFFFF) throw py::value_error("the image is too large");
  const auto height = static_cast<std::uint32_t>(rgba.shape(0));
  const auto width = static_cast<std::uint32_t>(rgba.shape(1));
  const std::span<const std::uint8_t> pixels(rgba.data(), static_cast<std::size_t>(rgba.size()));
  // The GIL is released only after every read of the array's shape. The span still points into the
  // array, which the caller's argument keeps alive.
  const py::gil_scoped_release nogil;
  return sc::compute_stats(pixels, width, height);
}

// The parameters are floats, so Python numbers are rounded to 32-bit on the way in. The brace
// initialisation relies on ImageStats declaring its members in this order.
sc::ImageStats make_stats(const std::array<float, 3>& mean_rgb, const std::array<float, 3>& std_dev, float luminance,
                          float variance, float dominant_hue, float saturation) {
  return {mean_rgb, std_dev, luminance, variance, dominant_hue, saturation};
}

}  // namespace

void bind_pixels(py::module_& module) {
  auto stats = bind_record<sc::ImageStats>(
      module,
      "The statistics of an RGBA image, as the audit measures them: per-channel mean and population standard "
      "deviation (0..1), mean luma and its variance, the hue (degrees) and saturation of the mean colour. The "
      "values are 32-bit floats, held exactly.");
  // The arguments are keyword-only and every default is zero, so Stats() gives all-zero
  // statistics.
  stats.def(py::init(&make_stats), py::kw_only(), py::arg("mean_rgb") = std::array<float, 3>{},
            py::arg("std_dev") = std::array<float, 3>{}, py::arg("luminance") = 0.0f, py::arg("variance") = 0.0f,
            py::arg("dominant_hue") = 0.0f, py::arg("saturation") = 0.0f,
            "Statistics given value by value (each rounded to a 32-bit float), e.g. to try the classifier.");

  module.def("decode_surface", &decode_surface, py::arg("portal"), py::arg("surface_id"),
             "Surface `surface_id` of the portal DAT as an RGBA image: a numpy uint8 array of shape (height, "
             "width, 4) that owns the decoded pixels (a solid colour is 1 x 1). Raises SurfaceError, whose "
             "message is the world audit's reason, when the surface cannot be decoded.");
  // palette_lookup defaults to None, the branch in which paletted formats fail their lookup.
  module.def("texture_to_rgba", &texture_to_rgba, py::arg("texture"), py::arg("palette_lookup") = py::none(),
             "Converts a Texture to an RGBA array of shape (height, width, 4). The paletted formats look their "
             "palette up in `palette_lookup`: a portal Dat, or a callable that takes a palette id and returns a "
             "Palette (an exception it raises is raised again). Raises TextureError when the texture cannot be "
             "converted.");
  module.def("measure", &measure, py::arg("rgba"),
             "The audit's statistics of an RGBA image of shape (height, width, 4), uint8, bit for bit.");
  module.def(
      "classify",
      [](const sc::ImageStats& image_stats, std::uint32_t surface_type) {
        // Returns the cached Category member, not a new object on each call.
        return category_object(sc::classify(image_stats, surface_type));
      },
      py::arg("stats"), py::arg("surface_type"),
      "The material Category of a surface from its image's Stats and its Surface's surface_type flags.");
}

}  // namespace quillfen::python
