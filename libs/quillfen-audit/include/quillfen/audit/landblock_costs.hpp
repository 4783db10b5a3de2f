// What each landblock costs: the files it reads from both DATs and their stored bytes,
// the video memory of the textures the audit decodes for it (and the part of it no other
// landblock shares), its models, placements and drawn triangles; and the world's totals.
// `quillfen size`, the world audit's --costs and the Python package ask it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/file_totals.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"

namespace quillfen::audit {

// The video memory of a texture that converted, as the renderer uploads it: DXT1 8 bytes
// and DXT3/DXT5 16 bytes per 4 x 4 block (a side that is not a multiple of 4 rounds up to
// a whole block), A8 and CustomLuminance 1 byte a texel, every other format 4 bytes a
// texel (RGBA8).
std::uint64_t texture_video_memory(std::uint32_t format_raw, std::uint32_t width, std::uint32_t height);

// A Texture a landblock decodes that cannot be read or does not convert: it costs no
// video memory, and says why, in the audit's words.
struct FailedTexture {
  std::uint32_t id = 0;
  std::string reason;

  bool operator==(const FailedTexture&) const = default;
};

struct LandblockCost {
  std::uint16_t landblock = 0;
  std::uint64_t cell_files = 0;  // its LandblockInfo and EnvCells
  std::uint64_t cell_bytes = 0;  // their stored bytes
  // The distinct portal files it reaches: its models and their parts, their Surfaces and
  // the cells', the SurfaceTextures, Textures and Palettes those decode through.
  std::uint64_t portal_files = 0;
  std::uint64_t portal_bytes = 0;
  std::uint64_t texture_memory = 0;            // its distinct Textures, each once
  std::uint64_t exclusive_texture_memory = 0;  // of those, what no other present landblock decodes
  std::uint64_t models = 0;      // distinct GfxObj and SetupModel ids: placed, and the parts
  std::uint64_t placements = 0;  // LandblockInfo objects and buildings, EnvCell objects
  // The triangles its scene draws: every placement's mesh (a SetupModel's parts' meshes),
  // both sides of a two-sided polygon, a model placed twice counted twice.
  std::uint64_t triangles = 0;
  std::vector<FailedTexture> failed_textures;  // ascending by id

  bool operator==(const LandblockCost&) const = default;
};

// The chosen landblocks together; what they share is counted once.
struct CostTotals {
  std::uint64_t landblocks = 0;
  std::uint64_t cell_files = 0;
  std::uint64_t cell_bytes = 0;
  std::uint64_t portal_files = 0;
  std::uint64_t portal_bytes = 0;
  std::uint64_t textures = 0;  // distinct Textures decoded, failed ones included
  std::uint64_t texture_memory = 0;
  std::uint64_t models = 0;
  std::uint64_t placements = 0;
  std::uint64_t triangles = 0;
  std::uint64_t failed_textures = 0;

  bool operator==(const CostTotals&) const = default;
};

struct WorldCosts {
  CostTotals totals;
  std::vector<DatTotals> by_type;          // the portal DAT's files by type, then the cell DAT's
  std::vector<LandblockCost> landblocks;   // ascending by key
};

struct CostOptions {
  // The most texture pixels the run converts; absent: world_pixel_budget of the portal
  // DAT's length. Textures past it fail, as they do in a world audit, and which ones does
  // not depend on the threads: the budget is spent in ascending id order.
  std::optional<std::uint64_t> pixel_budget;
  DiscoveryLimits limits;
};

// The costs of `keys` (ascending, distinct; a key the cell DAT does not hold costs
// nothing). What is exclusive is judged against every landblock the cell DAT holds, so
// discovery covers all of them whatever `keys` says. Each Texture is read and converted
// once, on `executor`, and only to learn whether it converts; each placed model's mesh is
// built once, and only counted. Fails when discovery takes more than `options.limits`
// allow.
std::expected<WorldCosts, WorldAuditError> landblock_costs(const dat::DatDatabase& portal,
                                                           const dat::DatDatabase& cell,
                                                           std::span<const std::uint16_t> keys, Executor& executor,
                                                           const CostOptions& options = {});

// The same, taking the discovery of a world audit run with keep_models over every
// landblock the cell DAT holds and every key of `keys` (as after an audit of every present
// landblock), so that nothing is discovered again; the result is the one above. Any other
// audit, or one a work budget cut short, is not used: the costs are measured on their own.
std::expected<WorldCosts, WorldAuditError> landblock_costs(const WorldAudit& audited, const dat::DatDatabase& portal,
                                                           const dat::DatDatabase& cell,
                                                           std::span<const std::uint16_t> keys, Executor& executor,
                                                           const CostOptions& options = {});

// Indices into `costs.landblocks`, largest texture_memory first, ties by ascending key.
std::vector<std::size_t> by_texture_memory(const WorldCosts& costs);

}  // namespace quillfen::audit
