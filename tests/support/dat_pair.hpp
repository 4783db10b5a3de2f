// A portal and a cell DAT assembled from records for end-to-end tests: records are
// packed with their own write side and stored under the ids a test chooses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

#include "support/packed.hpp"

namespace quillfen::testing {

// How a DatPair's files are laid out on disk; the contents are the same whatever it says.
struct DatLayout {
  std::uint32_t block_size = 256;
  std::size_t compress_every = 3;  // every n-th file (the n-th, 2n-th, ...) is stored compressed; 0: none
  bool reverse_order = false;      // add the files in descending id order
};

class DatPair {
 public:
  template <class Record>
  void portal(std::uint32_t id, const Record& record) {
    portal_raw(id, packed(record));
  }
  template <class Record>
  void cell(std::uint32_t id, const Record& record) {
    cell_raw(id, packed(record));
  }
  void portal_raw(std::uint32_t id, std::vector<std::uint8_t> bytes) { portal_[id] = std::move(bytes); }
  void cell_raw(std::uint32_t id, std::vector<std::uint8_t> bytes) { cell_[id] = std::move(bytes); }
  void remove_portal(std::uint32_t id) { portal_.erase(id); }
  void remove_cell(std::uint32_t id) { cell_.erase(id); }

  // Writes both DATs (by default every third file LRS-compressed, to go through that path
  // too).
  void write(const std::filesystem::path& portal_path, const std::filesystem::path& cell_path,
             const DatLayout& layout = {}) const;

 private:
  std::map<std::uint32_t, std::vector<std::uint8_t>> portal_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> cell_;
};

}  // namespace quillfen::testing
