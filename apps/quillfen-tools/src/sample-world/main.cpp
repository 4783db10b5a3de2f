// quillfen-sample-world: writes the sample world's portal and cell DATs into a directory.
// Exit status 0 after writing (or --help, --version), 1 when writing fails, 2 for a bad
// command line.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quillfen/version.hpp"
#include "sample-world/ids.hpp"
#include "sample-world/world.hpp"
#include "tool-support/program_main.hpp"

namespace {

using quillfen::sample::DatSummary;
using quillfen::tool::CliExit;
using quillfen::tool::kExitUsage;

constexpr int kExitError = 1;

// A seed in decimal, or in hexadecimal after "0x"; it must fit in 64 bits. CLI11's own
// integer parsing would also take octal and surrounding spaces.
std::optional<std::uint64_t> parse_seed(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string describe(const DatSummary& dat) {
  return fmt::format("Wrote {}: {} files ({} LRS-compressed), {} bytes of records, {} bytes on disk ({:.1f} MiB)",
                     dat.path.string(), dat.files, dat.compressed_files, dat.content_bytes, dat.file_bytes,
                     static_cast<double>(dat.file_bytes) / (1024.0 * 1024.0));
}

// What the command line asks for: the world, with --scale as it was given for the summary.
struct SampleCli {
  quillfen::sample::WorldOptions options;
  std::string scale_text;
};

// The command line: the world's options, or what to print instead and the status.
std::variant<SampleCli, CliExit> parse_cli(std::span<const std::string> args) {
  CLI::App app{"Writes the sample world (client_portal.dat and client_cell_1.dat) into a directory.",
               "quillfen-sample-world"};
  std::string out_dir;
  std::string seed_text = "1";
  std::string scale_text = "small";
  bool patch = false;
  app.add_option("--out-dir", out_dir, "Directory to write the two DAT files into (created if missing)")
      ->type_name("DIR")
      ->required();
  app.add_option("--seed", seed_text, "Seed of the world's textures and placements (decimal, or hex after 0x)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--scale", scale_text, "small (a few thousand files) or full (the size of real game files)")
      ->type_name("SCALE")
      ->capture_default_str();
  app.add_flag("--patch", patch,
               "Write the world with a fixed set of edits (recoloured, re-encoded, removed and broken surfaces, a "
               "building replaced, a landblock moved) to compare it with: see docs/COMMANDS.md");
  app.set_version_flag("--version", fmt::format("quillfen-sample-world {}", quillfen::version()));
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return CliExit{0, app.help(), ""};
  } catch (const CLI::CallForVersion& e) {
    return CliExit{0, std::string(e.what()) + "\n", ""};
  } catch (const CLI::ParseError& e) {
    return CliExit{kExitUsage, "", fmt::format("error: {}\nRun with --help for more information.\n", e.what())};
  }

  quillfen::sample::WorldOptions options;
  options.out_dir = out_dir;
  const auto seed = parse_seed(seed_text);
  if (!seed) {
    return CliExit{kExitUsage, "", fmt::format("error: --seed: invalid value '{}': expected a 64-bit number\n", seed_text)};
  }
  options.seed = *seed;
  const auto scale = quillfen::sample::parse_scale(scale_text);
  if (!scale) return CliExit{kExitUsage, "", fmt::format("error: --scale: {}\n", scale.error())};
  options.scale = *scale;
  options.patch = patch;
  return SampleCli{options, scale_text};
}

int run(const SampleCli& cli) {
  const quillfen::sample::WorldOptions& options = cli.options;
  const auto summary = quillfen::sample::generate_world(options);
  if (!summary) {
    fmt::print(stderr, "Error: {}\n", summary.error());
    return kExitError;
  }
  fmt::print("{}\n{}\nLandblocks: {} around the town at 0x{:04X} (seed {}, scale {}{})\n", describe(summary->portal),
             describe(summary->cell), summary->landblocks, quillfen::sample::ids::kTown, options.seed,
             cli.scale_text, options.patch ? ", patched" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return quillfen::tool::program_main(argc, argv, [](std::span<const std::string> args) {
    return quillfen::tool::run_or_exit(parse_cli(args), run);
  });
}
