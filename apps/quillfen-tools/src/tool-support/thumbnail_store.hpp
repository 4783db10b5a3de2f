// The thumbnails of a run, sampled on the workers that decode the surfaces.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "tool-support/thumbnail.hpp"

namespace quillfen::tool {

// One slot per surface index, made before the decode pass. A worker writes only the slot
// of the surface it decoded, and the decode pass never decodes one surface on two threads
// at once (it decodes a surface again only after the first pass has ended), so no lock is
// needed. Each thumbnail is allocated as it arrives, so failed surfaces cost nothing, and
// can be freed on its own once written.
class ThumbnailStore {
 public:
  explicit ThumbnailStore(std::size_t surfaces) : slots_(surfaces) {}

  // Samples the surface's image into the slot of `surface_index`, replacing an earlier
  // thumbnail (a surface decoded again by the pixel budget's replay). An index beyond the
  // slots is ignored.
  void sample(std::size_t surface_index, const audit::SurfaceImage& surface);

  // The hook for WorldAuditOptions::on_image; the store must outlive the decode pass.
  audit::OnImage sampler();

  // The thumbnail of `surface_index`, or null.
  const Thumbnail* find(std::size_t surface_index) const;

  // Frees the thumbnail of `surface_index` once it is no longer needed; like sample, safe
  // for different surfaces at once.
  void release(std::size_t surface_index);

  // Moves the thumbnail of `from_index` in `other` to the slot `to_index` here, replacing
  // what it held; an index beyond either store's slots moves nothing.
  void adopt(std::size_t to_index, ThumbnailStore& other, std::size_t from_index);

  // The thumbnails held.
  std::size_t size() const;

 private:
  std::vector<std::unique_ptr<Thumbnail>> slots_;
};

}  // namespace quillfen::tool
