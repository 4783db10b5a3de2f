// The decode chain of a surface, decoded with the audit's own steps and pixel budget.
#include "quillfen-command/show_resolve.hpp"

#include <fmt/format.h>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::cmd {
namespace {

// Writes the id in the audit's own id_text form, or JSON null when that link of the chain was not
// reached.
void id_or_null(audit::JsonWriter& json, const std::optional<std::uint32_t>& id) {
  if (id) {
    json.string_value(audit::id_text(*id));
  } else {
    json.null_value();
  }
}

// All three keys are always written, in the same order, so a failed surface and a decoded one
// share the same leading members.
void chain_members(audit::JsonWriter& json, std::optional<std::uint32_t> surface_texture,
                   std::optional<std::uint32_t> texture, std::optional<std::uint32_t> palette) {
  json.key("surface_texture");
  id_or_null(json, surface_texture);
  json.key("texture");
  id_or_null(json, texture);
  json.key("palette");
  id_or_null(json, palette);
}

}  // namespace

void write_resolved_member(audit::JsonWriter& json, std::uint32_t surface_id, const dat::DatDatabase& portal) {
  json.key("resolved");
  json.begin_object();
  // A fresh default budget for each call, so this one surface is decoded under the same limit the
  // audit applies, unaffected by earlier decodes.
  audit::PixelBudget budget;
  const auto decoded = audit::decode_surface(surface_id, portal, budget);
  if (!decoded) {
    // How far the chain reads, then the reason the audit gives.
    const audit::SurfaceChain chain = audit::surface_chain(surface_id, portal);
    chain_members(json, chain.surface_texture_id, chain.texture_id, chain.palette_id);
    json.key("reason");
    json.string_value(decoded.error().reason);
    // The object is closed before the early return so the document stays balanced.
    json.end_object();
    return;
  }
  chain_members(json, decoded->surface_texture_id, decoded->texture_id, decoded->palette_id);
  // The decoded image is measured first; surface_audit then combines the measurement with the
  // decode result into the values written below.
  const audit::SurfaceAudit measured = audit::surface_audit(surface_id, *decoded, audit::measure_surface(*decoded));
  json.key("width");
  json.uint_value(measured.width);
  json.key("height");
  json.uint_value(measured.height);
  audit::write_surface_measure_members(json, measured);
  json.key("solid");
  json.bool_value(measured.solid);
  json.end_object();
}

}  // namespace quillfen::cmd
