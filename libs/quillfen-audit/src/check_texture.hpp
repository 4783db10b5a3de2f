// A Texture converted as the check converts it: within the run's pixel budget, with the
// palette looked up as the decode pass looks it up. A palette that cannot be had is not
// the texture's fault: its reference or its own record says so.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quillfen/audit/surface_decode.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/file_type/texture.hpp"

namespace quillfen::audit::check_detail {

struct TextureConversion {
  // Why the texture cannot be converted, for any reason but its palette lookup.
  std::optional<std::string> failure;
  // What it asked of the budget (0 for a negative side, which the converter rejects), and
  // whether the budget refused it.
  std::uint64_t pixels = 0;
  bool over_budget = false;
  // When it converted: a hash of its size and RGBA bytes, for finding the same image twice.
  std::optional<std::uint64_t> image_hash;
};

// The hash TextureConversion::image_hash holds for an image of that size and pixels.
std::uint64_t image_hash(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);
// The hash PortalRecord::file_hash holds for a file's bytes.
std::uint64_t file_hash(std::span<const std::uint8_t> bytes);

TextureConversion convert_texture(const dat::file_type::Texture& texture, const dat::DatDatabase& portal,
                                  PixelBudget& budget);

}  // namespace quillfen::audit::check_detail
