// Generating and opening the benchmarks' sample worlds.
#include "support/sample_worlds.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "quillfen/audit/landblock_presence.hpp"
#include "support/bench_dats.hpp"

namespace quillfen::bench {

// Generates each sample world on disk only when it is missing, then opens it once per process and
// caches it by name, so later benchmarks reuse the same open files. Any failure prints to stderr
// and exits the process.
std::filesystem::path generated_world(const std::string& name, sample::WorldOptions options) {
  options.out_dir = bench_data_dir() / name;
  // client_cell_1.dat marks a world as already generated; when it exists, options serves only to
  // name the folder.
  if (!std::filesystem::exists(options.out_dir / "client_cell_1.dat")) {
    if (const auto generated = sample::generate_world(options); !generated) {
      std::fprintf(stderr, "cannot generate %s: %s\n", options.out_dir.c_str(), generated.error().c_str());
      std::exit(1);
    }
  }
  return options.out_dir;
}

OpenWorld& sample_world(const std::string& name, const std::optional<sample::ScaleDesign>& design) {
  // Keyed by name alone; std::map keeps references to its elements valid across later insertions,
  // so returned references stay usable.
  static std::map<std::string, OpenWorld> worlds;
  if (const auto found = worlds.find(name); found != worlds.end()) return found->second;
  const std::filesystem::path dir =
      generated_world(name, {.out_dir = {}, .seed = 1, .scale = sample::WorldScale::Full, .design = design});
  auto portal = open_for_repeated_reads(dir / "client_portal.dat");
  auto cell = open_for_repeated_reads(dir / "client_cell_1.dat");
  if (!portal || !cell) {
    std::fprintf(stderr, "cannot open the world in %s\n", dir.c_str());
    std::exit(1);
  }
  std::vector<std::uint16_t> keys = audit::present_keys(cell->files());
  return worlds.emplace(name, OpenWorld{std::move(*portal), std::move(*cell), std::move(keys)}).first->second;
}

OpenWorld& full_world() { return sample_world("full-world", std::nullopt); }

}  // namespace quillfen::bench
