// Audits every landblock of a cell DAT with the audit library and prints one line per
// landblock: its key, the surfaces found, decoded and failed, and its dominant category
// ("-" when nothing decoded).
//   audit_world PORTAL_DAT CELL_DAT
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "quillfen/audit/landblock_presence.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_summary.hpp"
#include "quillfen/dat/database.hpp"

namespace audit = quillfen::audit;
namespace dat = quillfen::dat;
namespace sc = quillfen::dat::surface_classify;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: audit_world PORTAL_DAT CELL_DAT\n");
    return 2;
  }
  auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) {
    std::fprintf(stderr, "audit_world: %s: %s\n", argv[1], portal.error().message().c_str());
    return 1;
  }
  auto cell = dat::DatDatabase::open(argv[2]);
  if (!cell) {
    std::fprintf(stderr, "audit_world: %s: %s\n", argv[2], cell.error().message().c_str());
    return 1;
  }

  // [audit-world]
  const std::vector<std::uint16_t> keys = audit::present_keys(cell->files());
  // Any executor will do: the result is the same on one thread as on many.
  audit::SerialExecutor executor;
  const auto world = audit::audit_world(*portal, *cell, keys, {}, executor);
  if (!world) {
    std::fprintf(stderr, "audit_world: %s\n", world.error().message.c_str());
    return 1;
  }
  const audit::WorldSummary summary = audit::summarize(*world);
  // [audit-world]

  for (const audit::LandblockSummary& landblock : summary.landblocks) {
    const std::string dominant = landblock.dominant ? std::string(sc::display_name(*landblock.dominant)) : "-";
    std::printf("0x%04X %llu %llu %llu %s\n", landblock.key, static_cast<unsigned long long>(landblock.found),
                static_cast<unsigned long long>(landblock.decoded), static_cast<unsigned long long>(landblock.failed),
                dominant.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
