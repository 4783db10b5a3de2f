// Sample worlds for the benchmarks: generated on first use into the bench data directory
// and opened once per process, without work budgets (see open_for_repeated_reads).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "sample-world/world.hpp"

namespace quillfen::bench {

struct OpenWorld {
  dat::DatDatabase portal;
  dat::DatDatabase cell;
  std::vector<std::uint16_t> keys;  // every landblock the cell DAT holds
};

// The folder of the world `name` in the bench data directory, written with `options`
// (its out_dir aside) unless it is there already.
std::filesystem::path generated_world(const std::string& name, sample::WorldOptions options);

// The world `name` of the given design (the full scale when absent), opened.
OpenWorld& sample_world(const std::string& name, const std::optional<sample::ScaleDesign>& design);

// The full-scale sample world, as scripts/bench.sh generates it.
OpenWorld& full_world();

}  // namespace quillfen::bench
