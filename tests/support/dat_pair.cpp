// Writing the two DATs of a DatPair.
#include "support/dat_pair.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "quillfen/dat/write/dat_writer.hpp"

namespace quillfen::testing {
namespace {

// Files are taken in ascending id order from the map, or descending when reversed. With
// compress_every 3, indices 2, 5 and 8 (the 3rd, 6th and 9th files) are compressed. A value of 0
// compresses none and skips the modulo. Any writer failure throws std::runtime_error.
void write_dat(const std::filesystem::path& path, const std::map<std::uint32_t, std::vector<std::uint8_t>>& files,
               const DatLayout& layout) {
  auto writer = dat::write::DatWriter::create(path, {.block_size = layout.block_size});
  if (!writer) throw std::runtime_error(writer.error().message());
  std::vector<std::pair<std::uint32_t, const std::vector<std::uint8_t>*>> order;
  for (const auto& [id, bytes] : files) order.emplace_back(id, &bytes);
  if (layout.reverse_order) std::reverse(order.begin(), order.end());
  std::size_t index = 0;
  for (const auto& [id, bytes] : order) {
    const bool compress = layout.compress_every != 0 && index++ % layout.compress_every == layout.compress_every - 1;
    if (auto r = writer->add_file(id, *bytes, {.compress = compress}); !r) {
      throw std::runtime_error(r.error().message());
    }
  }
  if (auto r = writer->finish(); !r) throw std::runtime_error(r.error().message());
}

}  // namespace

// Writes the portal DAT first, then the cell DAT, both with the same layout.
void DatPair::write(const std::filesystem::path& portal_path, const std::filesystem::path& cell_path,
                    const DatLayout& layout) const {
  write_dat(portal_path, portal_, layout);
  write_dat(cell_path, cell_, layout);
}

}  // namespace quillfen::testing
