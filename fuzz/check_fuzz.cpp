// The check on an arbitrary portal and cell DAT pair, reach from every present landblock
// and the one the input names: the findings must be the same on one thread and on two,
// check.json must be valid JSON whose counts add up, and every record the world audit's
// discovery skipped must be one of the check's findings.
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "quillfen/audit/check.hpp"
#include "quillfen/audit/check_document.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/dat/database.hpp"
#include "support/keyed_world.hpp"
#include "tool-support/tbb_executor.hpp"

namespace {

using namespace quillfen;

void check(bool ok) {
  if (!ok) std::abort();
}

// An unreadable-record finding about `id`, or a missing-reference finding naming it.
bool has_finding(const audit::CheckReport& report, std::uint32_t id) {
  return std::any_of(report.findings.begin(), report.findings.end(), [id](const audit::Finding& f) {
    return (f.rule == audit::CheckRule::UnreadableRecord && f.id == id) ||
           (f.rule == audit::CheckRule::MissingReference && f.target == id);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile portal_file;
  static fuzz::MemoryFile cell_file;
  static tbb::task_arena arena(2);

  // One more landblock key, then the two DATs.
  auto input = fuzz::open_keyed_world(std::span(data, size), portal_file, cell_file);
  if (!input) return 0;
  dat::DatDatabase* portal = &input->portal;
  dat::DatDatabase* cell = &input->cell;
  const std::vector<std::uint16_t>& keys = input->keys;

  const auto run = [&](std::size_t threads) {
    portal->restart_work_budget();
    cell->restart_work_budget();
    std::expected<audit::CheckReport, audit::CheckError> report;
    arena.execute([&] {
      tool::TbbExecutor executor(threads);
      report = audit::check_world(*portal, *cell, keys, {}, executor);
    });
    return report;
  };
  const auto serial = run(1);
  const auto parallel = run(2);
  check(serial.has_value() == parallel.has_value());
  if (!serial) return 0;
  const audit::AuditedPaths paths{"portal", "cell"};
  const std::string text = audit::serialize_check_doc(*serial, paths, {"fuzz", "0"});
  check(text == audit::serialize_check_doc(*parallel, paths, {"fuzz", "0"}));

  const auto doc = nlohmann::json::parse(text, nullptr, false);
  check(!doc.is_discarded());
  check(doc["landblock_count"] == keys.size());
  std::uint64_t counted = 0;
  for (const auto& [rule, n] : doc["counts"].items()) counted += n.get<std::uint64_t>();
  check(counted == doc["findings"].size());
  check(std::is_sorted(serial->findings.begin(), serial->findings.end(), audit::finding_before));
  for (const audit::Finding& finding : serial->findings) {
    check(std::is_sorted(finding.landblocks.begin(), finding.landblocks.end()));
    check(finding.rule != audit::CheckRule::Unreached || finding.landblocks.empty());
  }

  // What discovery skips, the check finds: the record itself, or the reference to it.
  if (serial->budget_refusal) return 0;
  portal->restart_work_budget();
  cell->restart_work_budget();
  audit::SerialExecutor one_thread;
  const auto world = audit::audit_world(*portal, *cell, keys, {}, one_thread);
  if (!world || world->budget_refusal) return 0;
  for (const audit::SkippedRecord& skipped : world->skipped) check(has_finding(*serial, skipped.id));
  return 0;
}
