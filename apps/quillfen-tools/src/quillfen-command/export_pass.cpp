// The export pipeline: a serial stage that reads in order and a parallel stage that
// converts, measures, encodes and writes.
#include "quillfen-command/export_pass.hpp"

#include <fmt/format.h>
#include <tbb/parallel_pipeline.h>

#include <memory>
#include <variant>

#include "tool-support/surface_png.hpp"

namespace quillfen::cmd {
namespace {

using SurfaceRead = std::expected<audit::SurfaceSource, audit::SurfaceError>;
using TextureRead = std::expected<audit::TextureSource, audit::SurfaceError>;

// One item between the stages: its place in the results and what reading it gave.
struct Work {
  // index counts within its own list, not within the combined order of surfaces and textures.
  bool is_texture = false;
  std::size_t index = 0;
  // finish reads the alternative that matches is_texture; a refused item returns before std::get,
  // so the monostate is never read.
  std::variant<std::monostate, SurfaceRead, TextureRead> read;  // monostate: refused before reading
};

// A 0 x 16 image gives "the image is 0 x 16 pixels: nothing to write".
std::string no_png_reason(std::uint32_t width, std::uint32_t height) {
  return fmt::format("the image is {} x {} pixels: nothing to write", width, height);
}

// The pass's state shared by both stages; each item's result and error have a slot of
// their own.
class Pass {
 public:
  // Results and error slots are sized before the pipeline starts, so each parallel finish writes
  // only its own slot and no vector reallocates while threads run. Surface error slots come first,
  // then texture slots.
  Pass(const dat::DatDatabase& portal, const ExportPlan& plan, audit::PixelBudget& budget,
       const tool::DatOutputGuard& guard, ExportCounters& counters)
      : portal_(portal), plan_(plan), budget_(budget), guard_(guard), counters_(counters) {
    result_.surfaces.resize(plan.surfaces.size());
    result_.textures.resize(plan.textures.size());
    errors_.resize(plan.surfaces.size() + plan.textures.size());
  }

  std::size_t size() const { return errors_.size(); }

  // The serial stage: item `i` of the whole order read from the DAT.
  std::unique_ptr<Work> read(std::size_t i) {
    auto work = std::make_unique<Work>();
    // In the combined order surfaces come first: with 3 surfaces, i = 4 is texture index 1.
    work->is_texture = i >= plan_.surfaces.size();
    work->index = work->is_texture ? i - plan_.surfaces.size() : i;
    const ExportItem& item = work->is_texture ? plan_.textures[work->index] : plan_.surfaces[work->index];
    // A refused item is not read, so it takes nothing from the pixel budget.
    if (item.refused) return work;
    if (work->is_texture) {
      // Reading and the budget charge happen only in this serial, in-order stage, so which items
      // the budget refuses does not depend on thread timing.
      work->read.emplace<TextureRead>(audit::read_texture_source(item.id, portal_, budget_));
    } else {
      work->read.emplace<SurfaceRead>(audit::read_surface_source(item.id, portal_, budget_));
    }
    return work;
  }

  // The parallel stage.
  void finish(const Work& work) {
    if (work.is_texture) {
      finish_texture(work);
    } else {
      finish_surface(work);
    }
    // Relaxed is enough because the counter only feeds a progress display and orders nothing else.
    counters_.done.fetch_add(1, std::memory_order_relaxed);
  }

  // The slots are scanned in plan order, so the first failed write by plan order is returned
  // whatever finished first, and any later errors are dropped. Callable only on an rvalue, because
  // it moves the results out.
  std::expected<ExportResult, tool::RunError> take() && {
    for (auto& error : errors_) {
      if (error) return std::unexpected(std::move(*error));
    }
    return std::move(result_);
  }

 private:
  // Mirrors the mapping in read: texture slots sit after all surface slots.
  std::size_t error_slot(const Work& work) const {
    return work.is_texture ? plan_.surfaces.size() + work.index : work.index;
  }

  // Writes the PNG unless the image is empty; a write that fails is the item's error.
  template <class Write>
  void write_image(const Work& work, ExportedImage& out, std::string_view folder, Write&& write) {
    // An empty image is decoded but gets no file: it keeps written false and a reason, and is not
    // an error.
    if (out.width == 0 || out.height == 0) {
      out.reason = no_png_reason(out.width, out.height);
      return;
    }
    const std::filesystem::path path = plan_.out_dir / image_file(folder, out.id);
    // The guard is asked first, and the write runs only if the guard allowed the path. A refusal
    // and a failed write both become this item's error.
    auto written = guard_.refuse(path);
    if (written) written = write(path);
    if (!written) {
      errors_[error_slot(work)] = std::move(written).error();
      return;
    }
    out.written = true;
  }

  void finish_surface(const Work& work) {
    const ExportItem& item = plan_.surfaces[work.index];
    ExportedImage& out = result_.surfaces[work.index];
    out.id = item.id;
    if (item.refused) {
      out.reason = *item.refused;
      return;
    }
    const SurfaceRead& read = std::get<SurfaceRead>(work.read);
    // A failed read or conversion is recorded as the item's reason, not as a run error.
    if (!read) {
      out.reason = read.error().reason;
      return;
    }
    const auto image = audit::convert_surface(*read);
    if (!image) {
      out.reason = image.error().reason;
      return;
    }
    out.decoded = true;
    out.width = image->image.width;
    out.height = image->image.height;
    out.audit = audit::surface_audit(item.id, *image, audit::measure_surface(*image));
    out.surface_texture_id = image->surface_texture_id;
    out.texture_id = image->texture_id;
    out.palette_id = image->palette_id;
    const tool::SurfacePngInfo info{item.id, out.audit->category, out.surface_texture_id, out.texture_id,
                                    out.palette_id};
    // The lambda captures the converted image by reference; write_image calls it before returning,
    // while the image is still alive.
    write_image(work, out, kSurfacesDir, [&](const std::filesystem::path& path) {
      return tool::write_surface_png(path, image->image, info, plan_.effort);
    });
  }

  void finish_texture(const Work& work) {
    const ExportItem& item = plan_.textures[work.index];
    ExportedImage& out = result_.textures[work.index];
    out.id = item.id;
    if (item.refused) {
      out.reason = *item.refused;
      return;
    }
    const TextureRead& read = std::get<TextureRead>(work.read);
    if (!read) {
      out.reason = read.error().reason;
      return;
    }
    const auto image = audit::convert_texture(*read);
    if (!image) {
      out.reason = image.error().reason;
      return;
    }
    out.decoded = true;
    out.width = image->width;
    out.height = image->height;
    out.palette_id = read->palette_id;
    // PNG text entries: the texture id as eight hex digits, such as "0x06000123", and the palette
    // id or "none".
    const std::vector<tool::PngText> text = {
        {"Texture", fmt::format("0x{:08X}", item.id)},
        {"Palette", out.palette_id ? fmt::format("0x{:08X}", *out.palette_id) : std::string("none")}};
    write_image(work, out, kTexturesDir, [&](const std::filesystem::path& path) {
      return tool::write_png(path, image->width, image->height, tool::PngChannels::Rgba, image->pixels, plan_.effort,
                             text);
    });
  }

  const dat::DatDatabase& portal_;
  const ExportPlan& plan_;
  audit::PixelBudget& budget_;
  const tool::DatOutputGuard& guard_;
  ExportCounters& counters_;
  ExportResult result_;
  std::vector<std::optional<tool::RunError>> errors_;
};

}  // namespace

std::string image_file(std::string_view folder, std::uint32_t id) { return fmt::format("{}/0x{:08X}.png", folder, id); }

std::expected<ExportResult, tool::RunError> export_images(const dat::DatDatabase& portal, const ExportPlan& plan,
                                                          audit::PixelBudget& budget,
                                                          const tool::DatOutputGuard& guard, ExportCounters& counters) {
  Pass pass(portal, plan, budget, guard, counters);
  // The total is set before any item finishes, so progress never shows more done than total.
  counters.total.store(pass.size(), std::memory_order_relaxed);
  std::size_t next = 0;
  // Clamped to at least 1, so a plan with tokens 0 still runs one item at a time.
  tbb::parallel_pipeline(
      std::max<std::size_t>(plan.tokens, 1),
      tbb::make_filter<void, Work*>(tbb::filter_mode::serial_in_order,
                                    [&](tbb::flow_control& control) -> Work* {
                                      // next is touched only by this serial filter, so it needs no
                                      // atomic.
                                      if (next == pass.size()) {
                                        control.stop();
                                        return nullptr;
                                      }
                                      // Ownership passes between the stages as a raw pointer. The
                                      // parallel stage wraps it again, so each Work is freed once
                                      // its item finishes.
                                      return pass.read(next++).release();
                                    }) &
          tbb::make_filter<Work*, void>(tbb::filter_mode::parallel, [&](Work* raw) {
            const std::unique_ptr<Work> work(raw);
            pass.finish(*work);
          }));
  // parallel_pipeline returns only after every item has finished, so all slots are filled before
  // take scans them.
  return std::move(pass).take();
}

}  // namespace quillfen::cmd
