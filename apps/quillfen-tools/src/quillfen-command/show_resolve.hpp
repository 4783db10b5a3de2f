// `quillfen show --resolve` for a Surface: its decode chain as the audit follows it and
// what the audit makes of it, as the document's "resolved" member.
#pragma once

#include <cstdint>

#include "quillfen/audit/json_writer.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::cmd {

// The member "resolved": {"surface_texture", "texture", "palette" (ids or null), then for
// a surface that decodes "width", "height", the audit's members from "category" to
// "saturation" and "solid"; for one that fails "reason", the text warnings.json gives}.
void write_resolved_member(audit::JsonWriter& json, std::uint32_t surface_id, const dat::DatDatabase& portal);

}  // namespace quillfen::cmd
