// The audit of one landblock: every surface its objects, buildings and cells use, each
// decoded, measured and classified in ascending id order, with the reason of every one
// that fails. Nothing here prints; callers that keep images receive each while it lives.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/audit/surface_audit.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/audit/surface_decode.hpp"

namespace quillfen::audit {



// A surface that could not be decoded, and why (see audit::SurfaceError).
struct SurfaceFailure {
  std::uint32_t id = 0;
  std::string reason;

  bool operator==(const SurfaceFailure&) const = default;
};

struct LandblockAudit {
  std::uint16_t key = 0;
  std::vector<std::uint32_t> surface_ids;  // every surface discovery found, ascending
  std::vector<SurfaceAudit> surfaces;      // those that decoded, ascending by id
  CategoryCounts category_counts;          // over `surfaces`
  std::vector<SurfaceFailure> failures;    // those that did not, ascending by id

  bool operator==(const LandblockAudit&) const = default;
};

// Receives each decoded surface in ascending id order while its image is alive; the image
// is released when the call returns, so only one is held at a time.
using ImageSink = std::function<void(const SurfaceAudit& audit, const audit::SurfaceImage& surface)>;

struct LandblockAuditOptions {
  std::uint64_t pixel_budget = audit::kMaxDecodedPixels;
  // Called once discovery has found the surfaces, before any is decoded.
  std::function<void(std::span<const std::uint32_t> surface_ids)> on_discovered;
  ImageSink on_image;
};

// Discovers the surfaces of landblock `key` and audits them.
LandblockAudit audit_landblock(const dat::DatDatabase& portal, const dat::DatDatabase& cell, std::uint16_t key,
                               const LandblockAuditOptions& options = {});

// Audits `surface_ids` (ascending) as audit_landblock audits what it discovers.
LandblockAudit audit_surfaces(const dat::DatDatabase& portal, std::uint16_t key,
                              std::span<const std::uint32_t> surface_ids, const LandblockAuditOptions& options = {});

}  // namespace quillfen::audit
