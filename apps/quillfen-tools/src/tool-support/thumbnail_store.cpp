// One slot a surface, each thumbnail allocated as it arrives.
#include "tool-support/thumbnail_store.hpp"

#include <algorithm>

namespace quillfen::tool {

// Keeps one optional thumbnail per surface index, in a vector sized once at construction. sample
// fills a slot from a decoded image, find reads it, release frees it and adopt moves one between
// stores. Each method checks its index against the slot count and does nothing, or returns null,
// beyond it.
void ThumbnailStore::sample(std::size_t surface_index, const audit::SurfaceImage& surface) {
  if (surface_index >= slots_.size()) return;
  slots_[surface_index] = std::make_unique<Thumbnail>(sample_thumbnail(surface.image));
}

audit::OnImage ThumbnailStore::sampler() {
  return [this](std::size_t surface_index, const audit::SurfaceAudit&, const audit::SurfaceImage& surface) {
    sample(surface_index, surface);
  };
}

const Thumbnail* ThumbnailStore::find(std::size_t surface_index) const {
  return surface_index < slots_.size() ? slots_[surface_index].get() : nullptr;
}

void ThumbnailStore::release(std::size_t surface_index) {
  if (surface_index < slots_.size()) slots_[surface_index].reset();
}

void ThumbnailStore::adopt(std::size_t to_index, ThumbnailStore& other, std::size_t from_index) {
  if (to_index >= slots_.size() || from_index >= other.slots_.size()) return;
  slots_[to_index] = std::move(other.slots_[from_index]);
}

std::size_t ThumbnailStore::size() const {
  // Counts the filled slots on each call instead of keeping a total, so a released slot, or one
  // whose thumbnail adopt moved away, is not counted.
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot != nullptr; }));
}

}  // namespace quillfen::tool
