// The check's phases on the console, as the audit's are.
#include "world-audit/world_check.hpp"

#include <fmt/format.h>

#include "quillfen/audit/surface_chain.hpp"
#include "quillfen/audit/world_audit.hpp"
#include "world-audit/report/report_writer.hpp"

namespace quillfen::world {
namespace {

// Reports the check's start and any rerun on one thread to the console; the record count is the
// sum of both DATs' counts.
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

// Samples the unreached surfaces for the report as they decode, and with --images writes
// them; each decode pass (a rerun on one thread too) starts both afresh.
class UnreachedObserver final : public audit::WorldAuditObserver {
 public:
  UnreachedObserver(WorldCheck& check, const WorldCli& cli) : check_(check), cli_(cli) {}

  // Runs at the start of each decode pass and replaces both the thumbnail store and the image
  // writer, so a rerun discards the slots of the pass before it. The image writer exists only with
  // --images and is sized to the same surface count.
  void decoding_started(std::size_t surfaces, const audit::AuditCounters& /*counters*/) override {
    check_.thumbnails = std::make_unique<tool::ThumbnailStore>(surfaces);
    if (cli_.images) {
      check_.images = std::make_unique<SurfaceImageWriter>(cli_.out_dir / kReportDir,
                                                           tool::DatPaths{cli_.portal_dat, cli_.cell_dat}, surfaces);
    }
  }

  // The hook holds this and dereferences thumbnails without a check, so the observer must outlive
  // the decode, and decoding_started must have created the store before the first image arrives.
  audit::OnImage hook() {
    return [this](std::size_t surface_index, const audit::SurfaceAudit& record, const audit::SurfaceImage& surface) {
      check_.thumbnails->sample(surface_index, surface);
      if (check_.images) check_.images->write(surface_index, record, surface);
    };
  }

 private:
  WorldCheck& check_;
  const WorldCli& cli_;
};

// Decodes them with fresh work budgets, as the audit decodes its own.
std::expected<void, RunError> decode_unreached_surfaces(WorldCheck& check, std::span<const std::uint32_t> ids,
                                                        dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                        const WorldCli& cli, audit::Executor& executor) {
  // Fresh budgets, so what the check already read does not count against these surfaces.
  portal.restart_work_budget();
  cell.restart_work_budget();
  UnreachedObserver observer(check, cli);
  audit::WorldAuditOptions options;
  options.on_image = observer.hook();
  auto audited = audit::audit_surfaces(portal, cell, ids, options, executor, &observer);
  // Only the audit error's message is kept.
  if (!audited) return std::unexpected(RunError{audited.error().message, {}});
  // Replaces whatever unreached held, and only on success.
  check.unreached = std::move(*audited);
  return {};
}

}  // namespace

std::expected<void, RunError> WorldCheck::images_written() const {
  // Without --images there is no writer and nothing to report; otherwise failures count only among
  // surfaces this decode kept.
  return images ? images->result(unreached) : std::expected<void, RunError>{};
}

std::expected<WorldCheck, RunError> check_beside_audit(dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                       std::span<const std::uint16_t> keys, const WorldCli& cli,
                                                       audit::Executor& executor, tool::Console& console) {
  // Each check starts with a full work budget on both DATs.
  portal.restart_work_budget();
  cell.restart_work_budget();
  ConsoleObserver observer(console);
  auto report = audit::check_world(portal, cell, keys, {}, executor, &observer);
  if (!report) {
    return std::unexpected(
        RunError{fmt::format("{}; check fewer landblocks at a time with --landblocks", report.error().message), {}});
  }
  // Starts with an empty thumbnail store and no image writer; both are replaced only if unreached
  // surfaces are decoded below, so thumbnails is never null for the caller.
  WorldCheck check{std::move(*report), {}, std::make_unique<tool::ThumbnailStore>(0), nullptr};
  console.line("  {} findings: {} errors, {} warnings, {} info (in check.json)", check.report.findings.size(),
               check.report.count(audit::Severity::Error), check.report.count(audit::Severity::Warning),
               check.report.count(audit::Severity::Info));
  if (check.report.budget_refusal) {
    console.line("  warn: {}; the files it refused are findings", *check.report.budget_refusal);
  }
  // Surfaces no landblock reaches are decoded only for the HTML report, and only when there are
  // any.
  if (cli.html) {
    const std::vector<std::uint32_t> unreached = audit::unreached_surfaces(check.report);
    if (!unreached.empty()) {
      console.line("Decoding {} surfaces no landblock reaches...", unreached.size());
      // A decode failure fails the whole check and discards its findings.
      if (auto decoded = decode_unreached_surfaces(check, unreached, portal, cell, cli, executor); !decoded) {
        return std::unexpected(std::move(decoded).error());
      }
    }
  }
  return check;
}

std::vector<std::uint32_t> surface_textures(const WorldAudit& world, const dat::DatDatabase& portal,
                                            audit::Executor& executor) {
  // One slot per surface, each written only by the task for its index, so the parallel loop needs
  // no lock; a surface whose chain has no texture gets 0.
  std::vector<std::uint32_t> textures(world.surfaces.size(), 0);
  executor.for_each(world.surfaces.size(), [&](std::size_t i) {
    textures[i] = audit::surface_chain(world.surfaces[i].id, portal).texture_id.value_or(0);
  });
  return textures;
}

}  // namespace quillfen::world
