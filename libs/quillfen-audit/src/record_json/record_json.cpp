// The record JSON's entry points: each record type's fields, chosen by the variant.
#include "quillfen/audit/record_json.hpp"

#include <variant>

#include "record_json/json_parts.hpp"

namespace quillfen::audit {
namespace {

// Inherits each lambda's call operator, so std::visit calls the one whose parameter matches the
// held alternative. An alternative of AnyRecord with no matching lambda fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// Writes only the record's own members, so the caller must have an object open. The options reach
// only the GfxObj and Texture writers.
void write_record_members(JsonWriter& json, const dat::AnyRecord& record, const RecordJsonOptions& options) {
  namespace rj = record_json;
  namespace ft = dat::file_type;
  std::visit(Overloaded{
                 [&](const ft::GfxObj& r) { rj::gfx_obj_members(json, r, options); },
                 [&](const ft::SetupModel& r) { rj::setup_model_members(json, r); },
                 [&](const ft::Palette& r) { rj::palette_members(json, r); },
                 [&](const ft::SurfaceTexture& r) { rj::surface_texture_members(json, r); },
                 [&](const ft::Texture& r) { rj::texture_members(json, r, options); },
                 [&](const ft::Surface& r) { rj::surface_members(json, r); },
                 [&](const dat::landblock::LandblockInfo& r) { rj::landblock_info_members(json, r); },
                 [&](const ft::env_cell::EnvCell& r) { rj::env_cell_members(json, r); },
             },
             record);
}

// file_id and type always come first, ahead of the record's members. Those members may carry their
// own "id" as well.
void write_record_document_members(JsonWriter& json, std::uint32_t file_id, const dat::AnyRecord& record,
                                   const RecordJsonOptions& options) {
  json.key("file_id");
  record_json::id_value(json, file_id);
  json.key("type");
  json.string_value(dat::record_kind_name(dat::kind_of(record)));
  write_record_members(json, record, options);
}

// Produces one whole JSON object ended by a newline.
std::string serialize_record_doc(std::uint32_t file_id, const dat::AnyRecord& record,
                                 const RecordJsonOptions& options) {
  JsonWriter json;
  json.begin_object();
  write_record_document_members(json, file_id, record, options);
  json.end_object();
  std::string text = json.take();
  text += '\n';
  return text;
}

}  // namespace quillfen::audit
