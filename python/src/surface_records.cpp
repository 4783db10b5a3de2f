// Geometry, the surface chain's records and the DAT file's own structures.
#include "record_binding.hpp"
#include "records_binding.hpp"

namespace quillfen::python {

// Each line wraps one record type with bind_record, giving it the Python docstring, and passes the
// binding to def_codec. The types are registered in groups: geometry first, then the surface chain
// from Surface down to Palette, then the DAT file's own header and directory entry.
void bind_surface_records(py::module_& module) {
  def_codec(bind_record<c::Vector3>(module, "A point or direction: x, y, z."));
  def_codec(bind_record<c::Quaternion>(module, "A rotation; the scalar part w comes first."));
  def_codec(bind_record<c::Plane>(module, "A plane: its normal and distance term d."));
  def_codec(bind_record<c::Sphere>(module, "A bounding sphere: center and radius."));
  def_codec(bind_record<g::Frame>(module, "The position (origin) and rotation (orientation) of an object or part."));

  // TextureRefs is registered just before Surface. Surface's docstring sends readers to its
  // texture_refs field, and TextureRefs is the type that field names.
  def_codec(bind_record<ft::TextureRefs>(module, "The SurfaceTexture (and stored palette) a textured Surface names."));
  def_codec(bind_record<ft::Surface>(
      module,
      "How a face is painted: a solid colour (color_value, 0xAARRGGBB) or a texture reached through "
      "texture_refs, as surface_type's bits 0x02 and 0x04 say. Surface ids have the top byte 0x08."));
  def_codec(bind_record<ft::SurfaceTexture>(module, "The Texture records (textures) that hold one texture's images."));
  def_codec(bind_record<ft::Texture>(
      module,
      "One image as stored: width, height, the pixel-format code format_raw (see TextureFormat), the raw "
      "source_data and, for the paletted formats, default_palette_id. texture_to_rgba() converts it."));
  def_codec(bind_record<ft::Palette>(module, "The colours (0xAARRGGBB) of the paletted texture formats."));

  // These two come from the dat namespace rather than ft. They describe the container file itself,
  // not the records stored inside it.
  def_codec(bind_record<dat::DatHeader>(module, "The 80-byte header of a DAT file."));
  def_codec(bind_record<dat::DatFileEntry>(
      module, "A directory entry: where a file's chain starts (offset), its stored size, whether it is "
              "compressed, its timestamp and version."));
}

}  // namespace quillfen::python
