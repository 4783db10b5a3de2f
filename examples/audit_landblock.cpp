// Audits one landblock with the audit library and writes its JSON document to standard
// output: the same bytes surface-classify-audit writes to its --out file.
//   audit_landblock PORTAL_DAT CELL_DAT KEY      (KEY e.g. 0xA9B4)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillfen/audit/audit_document.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/dat/database.hpp"

namespace audit = quillfen::audit;
namespace dat = quillfen::dat;

int main(int argc, char** argv) {
  // Exit status 2 marks a usage or key error, 1 a DAT that will not open or output that cannot be
  // written.
  if (argc != 4) {
    std::fprintf(stderr, "usage: audit_landblock PORTAL_DAT CELL_DAT KEY\n");
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  // Base 16 reads both "0xA9B4" and "A9B4" as the same key.
  const unsigned long parsed = std::strtoul(argv[3], &end, 16);
  // errno catches overflow, end == argv[3] catches no digits, and *end catches trailing text; the
  // 0xFFFF bound keeps the narrowing cast below lossless.
  if (errno != 0 || end == argv[3] || *end != '\0' || parsed > 0xFFFFul) {
    std::fprintf(stderr, "audit_landblock: %s is not a 16-bit landblock key\n", argv[3]);
    return 2;
  }
  const auto key = static_cast<std::uint16_t>(parsed);

  auto portal = dat::DatDatabase::open(argv[1]);
  if (!portal) {
    std::fprintf(stderr, "audit_landblock: %s: %s\n", argv[1], portal.error().message().c_str());
    return 1;
  }
  auto cell = dat::DatDatabase::open(argv[2]);
  if (!cell) {
    std::fprintf(stderr, "audit_landblock: %s: %s\n", argv[2], cell.error().message().c_str());
    return 1;
  }

  // [audit-landblock]
  const audit::LandblockAudit landblock = audit::audit_landblock(*portal, *cell, key);
  // Failures go to standard error so standard output carries only the JSON document.
  for (const audit::SurfaceFailure& failure : landblock.failures) {
    std::fprintf(stderr, "surface 0x%08X: %s\n", failure.id, failure.reason.c_str());
  }
  const std::string json = audit::serialize_audit_doc(audit::build_audit_doc(landblock, argv[1], argv[2]));
  // [audit-landblock]

  if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "audit_landblock: cannot write standard output\n");
    return 1;
  }
  return 0;
}
