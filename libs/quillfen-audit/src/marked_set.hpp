// A set of small indices marked one at a time and handed back ascending, at a cost in the
// number marked rather than in the range they come from: only the 64-bit words that were
// touched are visited. Discovery and reach gather each landblock's surfaces with one,
// reused from landblock to landblock.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillfen::audit {

class MarkedSet {
 public:
  // Room for indices below `size` from the start; marking a larger one grows it.
  explicit MarkedSet(std::size_t size = 0) : words_((size + 63) / 64, 0) {}

  void mark(std::uint32_t index) {
    const std::size_t word = index / 64;
    if (word >= words_.size()) words_.resize(word + 1, 0);
    if (words_[word] == 0) touched_.push_back(word);
    words_[word] |= std::uint64_t{1} << (index % 64);
  }

  std::size_t count() const {
    std::size_t n = 0;
    for (const std::size_t word : touched_) n += static_cast<std::size_t>(std::popcount(words_[word]));
    return n;
  }

  // Empties the set without handing anything back.
  void clear() {
    for (const std::size_t word : touched_) words_[word] = 0;
    touched_.clear();
  }

  // The marked indices, ascending; leaves the set empty.
  std::vector<std::uint32_t> take() {
    std::sort(touched_.begin(), touched_.end());
    std::vector<std::uint32_t> indices;
    for (const std::size_t word : touched_) {
      for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
        indices.push_back(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
      }
      words_[word] = 0;
    }
    touched_.clear();
    return indices;
  }

 private:
  std::vector<std::uint64_t> words_;
  std::vector<std::size_t> touched_;
};

}  // namespace quillfen::audit
