// The check's phases on the console, as the audit's are.
#include "world-audit/world_check.hpp"

#include <fmt/format.h>

#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "quillfen/audit/world_decode.hpp"
#include "world-audit/report/report_writer.hpp"

namespace quillfen::world {
namespace {

class ConsoleObserver final : public audit::CheckObserver {
 public:
  explicit ConsoleObserver(tool::Console& console) : console_(console) {}
  void records_started(std::size_t portal_records, std::size_t cell_records, std::size_t threads) override {
    console_.line("Checking {} records of both DATs on {} threads...", portal_records + cell_records, threads);
  }
  void rerun_on_one_thread(std::string_view reason) override {
    console_.line("  {}: checking again on one thread, so that what it refuses does not depend on timing", reason);
  }

 private:
  tool::Console& console_;
};

// Decodes them with fresh work budgets, and again on one thread when a budget ran out,
// so that which failed does not depend on timing.
void decode_unreached_surfaces(WorldCheck& check, dat::DatDatabase& portal, dat::DatDatabase& cell,
                               const WorldCli& cli, audit::Executor& executor) {
  const auto decode = [&](audit::Executor& on) {
    portal.restart_work_budget();
    cell.restart_work_budget();
    const std::size_t count = check.unreached.surfaces.size();
    check.thumbnails = std::make_unique<tool::ThumbnailStore>(count);
    if (cli.images) {
      check.images = std::make_unique<SurfaceImageWriter>(cli.out_dir / kReportDir,
                                                          tool::DatPaths{cli.portal_dat, cli.cell_dat}, count);
    }
    const audit::OnImage sample = check.thumbnails->sampler();
    SurfaceImageWriter* const images = check.images.get();
    AuditCounters counters;
    audit::decode_world(check.unreached, portal, audit::world_pixel_budget(portal.file_length()),
                        [&sample, images](std::size_t surface_index, const audit::SurfaceAudit& record,
                                          const audit::SurfaceImage& surface) {
                          sample(surface_index, record, surface);
                          if (images != nullptr) images->write(surface_index, record, surface);
                        },
                        on, counters);
  };
  decode(executor);
  if (!audit::check_work_budgets(portal, cell) && executor.concurrency() > 1) {
    audit::SerialExecutor one_thread;
    decode(one_thread);
  }
}

}  // namespace

std::expected<void, RunError> WorldCheck::images_written() const {
  return images ? images->result(unreached) : std::expected<void, RunError>{};
}

std::expected<WorldCheck, RunError> check_beside_audit(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys, const WorldCli& cli,
                                                       audit::Executor& executor, tool::Console& console) {
  portal.restart_work_budget();
  cell.restart_work_budget();
  ConsoleObserver observer(console);
  auto report = audit::check_world(portal, cell, keys, {}, executor, &observer);
  if (!report) {
    return std::unexpected(
        RunError{fmt::format("{}; check fewer landblocks at a time with --landblocks", report.error().message), {}});
  }
  WorldCheck check{std::move(*report), {}, std::make_unique<tool::ThumbnailStore>(0), nullptr};
  console.line("  {} findings: {} errors, {} warnings, {} info (in check.json)", check.report.findings.size(),
               check.report.count(audit::Severity::Error), check.report.count(audit::Severity::Warning),
               check.report.count(audit::Severity::Info));
  if (check.report.budget_refusal) {
    console.line("  warn: {}; the files it refused are findings", *check.report.budget_refusal);
  }
  if (cli.html) {
    for (const std::uint32_t id : audit::unreached_surfaces(check.report)) {
      check.unreached.surfaces.push_back(AuditedSurface{id, std::nullopt, std::nullopt, "", {}});
    }
    if (!check.unreached.surfaces.empty()) {
      console.line("Decoding {} surfaces no landblock reaches...", check.unreached.surfaces.size());
      decode_unreached_surfaces(check, portal, cell, cli, executor);
    }
  }
  return check;
}

std::vector<std::uint32_t> surface_textures(const WorldAudit& world, const dat::DatDatabase& portal,
                                            audit::Executor& executor) {
  std::vector<std::uint32_t> textures(world.surfaces.size(), 0);
  executor.for_each(world.surfaces.size(), [&](std::size_t i) {
    textures[i] = audit::surface_chain(world.surfaces[i].id, portal).texture_id.value_or(0);
  });
  return textures;
}

}  // namespace quillfen::world
