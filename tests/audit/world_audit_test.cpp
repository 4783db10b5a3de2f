// The world audit against the single-landblock path it must agree with: the same surface
// sets, the same audits, and with a pixel budget that runs out, the same refusals as
// spending it in ascending id order, whatever the number of threads.
#include "quillfen/audit/world_audit.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "quillfen/audit/discovery.hpp"
#include "quillfen/dat/file_type/env_cell.hpp"
#include "quillfen/dat/file_type/gfx_obj.hpp"
#include "quillfen/dat/file_type/setup_model.hpp"
#include "quillfen/dat/file_type/surface.hpp"
#include "quillfen/dat/file_type/surface_texture.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "quillfen/dat/landblock.hpp"
#include "support/check_world.hpp"
#include "support/dat_pair.hpp"
#include "support/temp_dir.hpp"
#include "quillfen/audit/landblock_audit.hpp"
#include "quillfen/audit/world_documents.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;
namespace ids = dat::ids;

constexpr std::uint32_t kSurfaces = 40;

// Surfaces 0x08000001..0x08000028: every fourth a solid colour, the rest A8 textures of
// 4..13 pixels a side; 0x08000028 names a missing SurfaceTexture. GfxObjs each list a
// window of them; SetupModels combine GfxObjs; six landblocks place them and name a few
// surfaces from their cells, sharing much of it.
class WorldAuditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    testing::DatPair pair;
    for (std::uint32_t n = 1; n <= kSurfaces; ++n) {
      ft::Surface surface;
      if (n % 4 == 0) {
        surface.color_value = 0xFF000000 | (n * 0x030507);
      } else {
        surface.surface_type = dat::surface_flags::kTextured;
        surface.texture_refs = ft::TextureRefs{0x05000000 | n, 0};
        ft::SurfaceTexture st;
        st.textures = {0x06000000 | n};
        if (n != kSurfaces - 1) pair.portal(0x05000000 | n, st);
        ft::Texture texture;
        texture.width = static_cast<std::int32_t>(4 + n % 10);
        texture.height = texture.width;
        texture.format_raw = static_cast<std::uint32_t>(ft::TextureFormat::A8);
        texture.source_data.assign(static_cast<std::size_t>(texture.width * texture.height),
                                   static_cast<std::uint8_t>(n * 6));
        pair.portal(0x06000000 | n, texture);
      }
      pair.portal(ids::surface_id(static_cast<std::uint16_t>(n)), surface);
    }
    for (std::uint32_t g = 0; g < 8; ++g) {
      ft::GfxObj gfx;
      for (std::uint32_t n = 1 + g * 4; n <= std::min(kSurfaces, 8 + g * 5); ++n) gfx.surfaces.push_back(ids::surface_id(static_cast<std::uint16_t>(n)));
      pair.portal(0x01000000 | g, gfx);
    }
    ft::SetupModel setup;
    setup.parts = {0x01000001, 0x01000006, 0x01000006};
    pair.portal(0x02000001, setup);
    for (std::uint16_t b = 0; b < 6; ++b) {
      const auto key = static_cast<std::uint16_t>(0x1000 + b * 0x0101);
      dat::landblock::LandblockInfo info;
      info.objects.push_back({.id = 0x01000000u | b, .frame = {}});
      if (b % 2 == 0) info.objects.push_back({.id = 0x02000001, .frame = {}});
      pair.cell(ids::landblock_info_id(key), info);
      ft::env_cell::EnvCell cell;
      cell.surfaces = {static_cast<std::uint16_t>(kSurfaces - b), static_cast<std::uint16_t>(2 + b)};
      pair.cell(ids::cell_id(key, 0x0100), cell);
      keys_.push_back(key);
    }
    pair.write(*dir_ / "portal.dat", *dir_ / "cell.dat");
    portal_ = new dat::DatDatabase(std::move(*dat::DatDatabase::open(*dir_ / "portal.dat")));
    cell_ = new dat::DatDatabase(std::move(*dat::DatDatabase::open(*dir_ / "cell.dat")));
  }
  static void TearDownTestSuite() {
    delete portal_;
    delete cell_;
    delete dir_;
  }

  // Sees the counters at the end of each phase.
  struct CountingObserver : WorldAuditObserver {
    void discovery_started(std::size_t, std::size_t, const AuditCounters& c) override { counters = &c; }
    void discovery_finished(std::size_t) override { landblocks_done = counters->landblocks_done.load(); }
    void decoding_finished() override { surfaces_done = counters->surfaces_done.load(); }
    const AuditCounters* counters = nullptr;
    std::size_t landblocks_done = 0;
    std::size_t surfaces_done = 0;
  };

  static WorldAudit audit(int threads, std::uint64_t budget, const OnImage& on_image = {}) {
    WorldAuditOptions options;
    options.pixel_budget = budget;
    options.on_image = on_image;
    testing::ThreadExecutor executor(static_cast<std::size_t>(threads));
    CountingObserver observer;
    WorldAudit world = std::move(*audit_world(*portal_, *cell_, keys_, options, executor, &observer));
    EXPECT_EQ(observer.landblocks_done, keys_.size());
    EXPECT_EQ(observer.surfaces_done, world.surfaces.size());
    return world;
  }

  // The surface audited on its own, as the single-landblock audit decodes it.
  static std::optional<SurfaceAudit> single(std::uint32_t id, audit::PixelBudget& budget) {
    auto decoded = audit::decode_surface(id, *portal_, budget);
    if (!decoded) return std::nullopt;
    return surface_audit(id, *decoded, audit::measure_surface(*decoded));
  }

  // Everything the run decided, as text: each surface's audit or failure and its users.
  static std::string outcome(const WorldAudit& world) {
    return serialize_surfaces_doc(world) + serialize_warnings_doc(world);
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline dat::DatDatabase* portal_ = nullptr;
  static inline dat::DatDatabase* cell_ = nullptr;
  static inline std::vector<std::uint16_t> keys_;
};

TEST_F(WorldAuditTest, EachLandblockGetsWhatItsOwnDiscoveryAndDecodeGive) {
  const WorldAudit world = audit(2, audit::kMaxDecodedPixels);
  ASSERT_EQ(world.landblocks.size(), keys_.size());
  for (const AuditedLandblock& landblock : world.landblocks) {
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t index : landblock.surfaces) ids.push_back(world.surfaces[index].id);
    EXPECT_EQ(ids, audit::discover_surfaces(landblock.key, *portal_, *cell_)) << landblock.key;
  }
  std::size_t failed = 0;
  for (const AuditedSurface& surface : world.surfaces) {
    audit::PixelBudget budget;
    const auto alone = single(surface.id, budget);
    ASSERT_EQ(alone.has_value(), surface.audit.has_value()) << surface.id;
    if (alone) {
      EXPECT_EQ(*alone, *surface.audit);
    } else {
      ++failed;
      EXPECT_EQ(surface.failure, "SurfaceTexture 0x05000027: File ID 05000027 not found in provider");
    }
    EXPECT_TRUE(std::is_sorted(surface.landblocks.begin(), surface.landblocks.end()));
    for (const std::uint16_t key : surface.landblocks) {
      const auto& users = world.landblocks[static_cast<std::size_t>(
                                               std::find(keys_.begin(), keys_.end(), key) - keys_.begin())]
                              .surfaces;
      const auto index = static_cast<std::uint32_t>(&surface - world.surfaces.data());
      EXPECT_NE(std::find(users.begin(), users.end(), index), users.end());
    }
  }
  EXPECT_EQ(failed, 1u);
}

TEST_F(WorldAuditTest, EveryDecodedImageIsHandedOverOnceWithItsAudit) {
  std::vector<std::atomic<int>> seen(kSurfaces + 1);
  std::vector<std::optional<SurfaceAudit>> handed(kSurfaces + 1);  // one writer per index
  const WorldAudit world = audit(4, audit::kMaxDecodedPixels,
                                 [&](std::size_t index, const SurfaceAudit& record, const audit::SurfaceImage& surface) {
                                   seen[index].fetch_add(1);
                                   handed[index] = record;
                                   EXPECT_EQ(record.width, surface.solid ? 1u : surface.image.width);
                                 });
  for (std::size_t i = 0; i < world.surfaces.size(); ++i) {
    EXPECT_EQ(seen[i].load(), world.surfaces[i].audit ? 1 : 0) << i;
    EXPECT_EQ(handed[i], world.surfaces[i].audit) << i;
  }
}

// A budget that runs out part way: the surfaces it refuses are those that spending it in
// ascending id order refuses, as the single tool does, with one thread or four.
TEST_F(WorldAuditTest, ARunOutBudgetRefusesTheSameSurfacesWhateverTheThreads) {
  constexpr std::uint64_t kBudget = 700;
  const WorldAudit reference = audit(1, kBudget);
  audit::PixelBudget in_order(kBudget);
  std::size_t refused = 0;
  for (const AuditedSurface& surface : reference.surfaces) {
    const bool decodes = single(surface.id, in_order).has_value();
    EXPECT_EQ(decodes, surface.audit.has_value()) << surface.id;
    if (surface.failure.find("budget") != std::string::npos) ++refused;
  }
  EXPECT_GT(refused, 3u);
  for (int run = 0; run < 20; ++run) EXPECT_EQ(outcome(audit(4, kBudget)), outcome(reference)) << run;
}

// Work that grows with landblocks times what each reaches stops at a limit, with an
// error that says which, instead of running away on a forged world.
TEST_F(WorldAuditTest, DiscoveryStopsAtItsLimits) {
  const auto run = [](DiscoveryLimits limits) {
    WorldAuditOptions options;
    options.limits = limits;
    SerialExecutor executor;
    return audit_world(*portal_, *cell_, keys_, options, executor);
  };
  const auto steps = run({.max_steps = 20, .max_pairs = 1000});
  ASSERT_FALSE(steps);
  EXPECT_EQ(steps.error().kind, WorldAuditError::Kind::TooManySteps);
  EXPECT_EQ(steps.error().message,
            "discovering the surfaces of these landblocks takes more than 20 steps, the most one run does");
  const auto pairs = run({.max_steps = 1000, .max_pairs = 30});
  ASSERT_FALSE(pairs);
  EXPECT_EQ(pairs.error().kind, WorldAuditError::Kind::TooManyPairs);
  EXPECT_EQ(pairs.error().message,
            "the landblocks reach more than 30 surfaces counted once per landblock, the most one run holds");

  // Exactly enough of both is enough.
  const WorldAudit world = audit(1, audit::kMaxDecodedPixels);
  std::uint64_t held = 0;
  for (const auto& landblock : world.landblocks) held += landblock.surfaces.size();
  EXPECT_TRUE(run({.max_steps = 1000, .max_pairs = held}));
  EXPECT_FALSE(run({.max_steps = 1000, .max_pairs = held - 1}));
}

// A work budget that refuses lookups on several threads is spent again on one: the
// observer hears why, and the result is the serial executor's.
TEST_F(WorldAuditTest, ASpentWorkBudgetIsRerunOnOneThread) {
  struct RerunObserver : WorldAuditObserver {
    void discovery_started(std::size_t, std::size_t threads, const AuditCounters&) override {
      thread_counts.push_back(threads);
    }
    void rerun_on_one_thread(std::string_view why) override { reason = why; }
    std::vector<std::size_t> thread_counts;
    std::string reason;
  };
  const auto run = [](std::size_t threads, RerunObserver& observer) {
    // A budget that holds the cells but not every texture.
    auto portal = dat::DatDatabase::open(*dir_ / "portal.dat", {.work_budget = 2048});
    auto cell = dat::DatDatabase::open(*dir_ / "cell.dat");
    testing::ThreadExecutor executor(threads);
    auto world = audit_world(*portal, *cell, keys_, {}, executor, &observer);
    return std::pair{serialize_surfaces_doc(*world) + serialize_warnings_doc(*world), world->budget_refusal};
  };
  RerunObserver serial;
  const auto [serial_outcome, serial_refusal] = run(1, serial);
  ASSERT_TRUE(serial_refusal.has_value());
  EXPECT_NE(serial_refusal->find("portal DAT"), std::string::npos) << *serial_refusal;
  EXPECT_EQ(serial.thread_counts, std::vector<std::size_t>{1});
  EXPECT_TRUE(serial.reason.empty());

  RerunObserver parallel;
  const auto [parallel_outcome, parallel_refusal] = run(4, parallel);
  EXPECT_EQ(parallel.thread_counts, (std::vector<std::size_t>{4, 1}));
  EXPECT_EQ(parallel.reason, *serial_refusal);
  EXPECT_EQ(parallel_outcome, serial_outcome);
  EXPECT_EQ(parallel_refusal, serial_refusal);
}

// The two halves on their own: the surfaces the landblocks reach are the world audit's,
// and auditing a given set of them (with a budget that runs out, on any number of
// threads) gives each the audit or failure the world audit gives it, with no users.
TEST_F(WorldAuditTest, ReachedSurfacesAndAuditOfGivenSurfacesAgreeWithTheWorldAudit) {
  const WorldAudit world = audit(1, 200);
  std::vector<std::uint32_t> ids;
  for (const AuditedSurface& surface : world.surfaces) ids.push_back(surface.id);
  for (const std::size_t threads : {1, 4}) {
    testing::ThreadExecutor executor(threads);
    const auto reached = reached_surfaces(*portal_, *cell_, keys_, executor);
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->surface_ids, ids);
    EXPECT_FALSE(reached->budget_refusal);

    WorldAuditOptions options;
    options.pixel_budget = 200;
    const auto audited = audit_surfaces(*portal_, *cell_, ids, options, executor);
    ASSERT_TRUE(audited);
    EXPECT_TRUE(audited->landblocks.empty());
    ASSERT_EQ(audited->surfaces.size(), world.surfaces.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const AuditedSurface& got = audited->surfaces[i];
      EXPECT_EQ(got.id, ids[i]);
      EXPECT_EQ(got.audit, world.surfaces[i].audit) << fmt::format("0x{:08X}", ids[i]);
      EXPECT_EQ(got.failure, world.surfaces[i].failure);
      EXPECT_TRUE(got.landblocks.empty());
    }
  }
  SerialExecutor one;
  const auto too_many = reached_surfaces(*portal_, *cell_, keys_, one, {.max_steps = 20, .max_pairs = 1000});
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().kind, WorldAuditError::Kind::TooManySteps);
}

// Given surfaces whose decode a work budget refuses are decoded again on one thread: the
// observer hears why and the outcome is the serial one.
TEST_F(WorldAuditTest, AuditOfGivenSurfacesIsRerunOnOneThreadWhenTheWorkBudgetRefuses) {
  struct RerunObserver : WorldAuditObserver {
    void decoding_started(std::size_t, const AuditCounters&) override { ++passes; }
    void rerun_on_one_thread(std::string_view why) override { reason = why; }
    int passes = 0;
    std::string reason;
  };
  std::vector<std::uint32_t> ids;
  for (std::uint32_t n = 1; n <= kSurfaces; ++n) ids.push_back(ids::surface_id(static_cast<std::uint16_t>(n)));
  const auto run = [&ids](std::size_t threads, RerunObserver& observer) {
    auto portal = dat::DatDatabase::open(*dir_ / "portal.dat", {.work_budget = 2048});
    auto cell = dat::DatDatabase::open(*dir_ / "cell.dat");
    testing::ThreadExecutor executor(threads);
    auto world = audit_surfaces(*portal, *cell, ids, {}, executor, &observer);
    return std::pair{serialize_surfaces_doc(*world), world->budget_refusal};
  };
  RerunObserver serial;
  const auto [serial_outcome, serial_refusal] = run(1, serial);
  ASSERT_TRUE(serial_refusal.has_value());
  EXPECT_EQ(serial.passes, 1);
  RerunObserver parallel;
  const auto [parallel_outcome, parallel_refusal] = run(4, parallel);
  EXPECT_EQ(parallel.passes, 2);
  EXPECT_EQ(parallel.reason, *serial_refusal);
  EXPECT_EQ(parallel_outcome, serial_outcome);
  EXPECT_EQ(parallel_refusal, serial_refusal);
}

// The records discovery skips are listed once each, with why and the landblocks they
// would have served; ids of no model type are not read, so they are not among them.
TEST(WorldAuditSkipped, ListsEveryRecordDiscoveryCouldNotRead) {
  testing::TempDir dir;
  testing::write_check_world(dir / "portal.dat", dir / "cell.dat");
  auto portal = dat::DatDatabase::open(dir / "portal.dat");
  auto cell = dat::DatDatabase::open(dir / "cell.dat");
  testing::ThreadExecutor executor(2);
  const std::vector<std::uint16_t> keys{testing::kCheckTown, testing::kCheckBroken};
  const WorldAudit world = std::move(*audit_world(*portal, *cell, keys, {}, executor));
  std::vector<std::string> skipped;
  for (const SkippedRecord& record : world.skipped) {
    std::string users;
    for (const std::uint16_t key : record.landblocks) users += fmt::format(" {:04X}", key);
    skipped.push_back(fmt::format("{} {}{}", dat::record_type_name(record.dat, record.id), record.reason, users));
  }
  const std::vector<std::string> expected{
      "GfxObj GfxObj 0x01000097: File ID 01000097 not found in provider 1000",
      "GfxObj GfxObj 0x01000098: File ID 01000098 not found in provider 1000",
      "GfxObj GfxObj 0x01000099: File ID 01000099 not found in provider 1000",
      "SetupModel SetupModel 0x02000002: File ID 02000002 not found in provider 1000",
      "EnvCell EnvCell 0x10000101: failed to fill whole buffer 1000",
      "LandblockInfo LandblockInfo 0x2000FFFE: failed to fill whole buffer (While parsing field 'id' in LandblockInfo) 2000",
      "unknown-7E GfxObj 0x7E000001: failed to fill whole buffer 1000",
  };
  EXPECT_EQ(skipped, expected);
  const std::string warnings = serialize_warnings_doc(world);
  EXPECT_NE(warnings.find("\"total_skipped\": 7,"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find(R"({
      "id": "0x7E000001",
      "type": "unknown-7E",
      "reason": "GfxObj 0x7E000001: failed to fill whole buffer",
      "landblocks": ["0x1000"]
    })"),
            std::string::npos)
      << warnings;
}

}  // namespace
}  // namespace quillfen::audit
