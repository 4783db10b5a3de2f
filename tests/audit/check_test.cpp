// The check of a crafted world that shows every rule, every reference field and reach
// through every kind of record; where reach starts; the same findings whatever the
// threads, with a pixel or work budget that runs out too; and the limits.
#include "quillfen/audit/check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillfen/audit/check_document.hpp"
#include "quillfen/dat/file_type/texture.hpp"
#include "quillfen/dat/ids.hpp"
#include "support/check_world.hpp"
#include "support/temp_dir.hpp"
#include "support/thread_executor.hpp"

namespace quillfen::audit {
namespace {

namespace ft = dat::file_type;
using testing::kCheckBroken;
using testing::kCheckTown;

// "rule severity type id[ field target] [landblocks]{surfaces}", as check_world_findings.
std::string line(const Finding& f) {
  std::string text = fmt::format("{} {} {} 0x{:08X}", rule_name(f.rule), severity_name(f.severity),
                                 finding_type_name(f), f.id);
  if (f.field) text += fmt::format(" {} 0x{:08X}", field_name(*f.field), *f.target);
  text += " [";
  for (std::size_t i = 0; i < f.landblocks.size(); ++i) text += fmt::format("{}{:04X}", i ? "," : "", f.landblocks[i]);
  text += "]{";
  for (std::size_t i = 0; i < f.surfaces.size(); ++i) text += fmt::format("{}{:08X}", i ? "," : "", f.surfaces[i]);
  return text + "}";
}

std::vector<std::string> lines(const CheckReport& report) {
  std::vector<std::string> out;
  for (const Finding& f : report.findings) out.push_back(line(f));
  return out;
}

const Finding* find(const CheckReport& report, CheckRule rule, std::uint32_t id) {
  for (const Finding& f : report.findings) {
    if (f.rule == rule && f.id == id) return &f;
  }
  return nullptr;
}

class CheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    testing::write_check_world(*dir_ / "portal.dat", *dir_ / "cell.dat");
  }
  static void TearDownTestSuite() { delete dir_; }

  struct Dats {
    dat::DatDatabase portal;
    dat::DatDatabase cell;
  };
  static Dats open(std::optional<std::uint64_t> portal_work_budget = std::nullopt) {
    return {std::move(*dat::DatDatabase::open(*dir_ / "portal.dat", {.work_budget = portal_work_budget})),
            std::move(*dat::DatDatabase::open(*dir_ / "cell.dat"))};
  }

  static CheckReport check(std::vector<std::uint16_t> keys, std::size_t threads = 1, CheckOptions options = {},
                           CheckObserver* observer = nullptr) {
    Dats dats = open();
    testing::ThreadExecutor executor(threads);
    auto report = check_world(dats.portal, dats.cell, keys, options, executor, observer);
    EXPECT_TRUE(report.has_value()) << (report ? "" : report.error().message);
    return report ? std::move(*report) : CheckReport{};
  }

  static std::string doc(const CheckReport& report) {
    return serialize_check_doc(report, {"p", "c"}, {"test", "0"});
  }

  static inline testing::TempDir* dir_ = nullptr;
};

TEST_F(CheckTest, EveryRuleAndFieldFindsWhatTheWorldHolds) {
  const CheckReport report = check({kCheckTown, kCheckBroken});
  EXPECT_EQ(lines(report), testing::check_world_findings());
  EXPECT_EQ(report.landblocks, (std::vector<std::uint16_t>{kCheckTown, kCheckBroken}));
  EXPECT_FALSE(report.budget_refusal);
}

// Each kind of record is counted, failures included; records of no known type are not.
TEST_F(CheckTest, RecordsCheckedCountsEveryFileOfAKnownType) {
  const CheckReport report = check({kCheckTown});
  for (const auto& [name, count] : testing::check_world_records()) {
    bool found = false;
    for (std::size_t k = 0; k < report.records_checked.size(); ++k) {
      if (dat::record_kind_name(static_cast<dat::RecordKind>(k)) != name) continue;
      EXPECT_EQ(report.records_checked[k], count) << name;
      found = true;
    }
    EXPECT_TRUE(found) << name;
  }
  EXPECT_EQ(report.records_total(), 33u);
}

// The messages are the library's own words, and a part is said to have been read as one.
TEST_F(CheckTest, FindingsSayWhyTheyWereMade) {
  const CheckReport report = check({kCheckTown, kCheckBroken});
  const struct {
    CheckRule rule;
    std::uint32_t id;
    std::string sentence;
  } cases[] = {
      {CheckRule::EmptyTextureList, 0x05000006, "SurfaceTexture 0x05000006 lists no textures"},
      {CheckRule::MissingReference, 0x06000008,
       "Texture 0x06000008 default_palette_id names 0x04FFFFFE, which the portal DAT does not hold"},
      {CheckRule::UnconvertibleTexture, 0x06000005,
       "Texture 0x06000005 cannot be converted: unsupported texture format R5G6B5 (code 23)"},
      {CheckRule::Unreached, 0x04000050, "Palette 0x04000050 is reached by no audited landblock"},
      {CheckRule::UnreadableRecord, 0x7E000001,
       "unknown-7E 0x7E000001 cannot be read: read as a GfxObj, being a SetupModel's part: "
       "failed to fill whole buffer"},
      {CheckRule::WrongTypeReference, 0x06000006,
       "Texture 0x06000006 default_palette_id names 0x00000000, an id of no known type, where a Palette belongs"},
      {CheckRule::WrongTypeReference, 0x08000005,
       "Surface 0x08000005 orig_texture_id names 0x06000009, a Texture, where a SurfaceTexture belongs"},
  };
  for (const auto& c : cases) {
    const Finding* finding = find(report, c.rule, c.id);
    ASSERT_NE(finding, nullptr) << c.sentence;
    EXPECT_EQ(describe_finding(*finding), c.sentence);
  }
  const Finding* index = find(report, CheckRule::UnconvertibleTexture, 0x0600000A);
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->message.find("palette"), std::string::npos) << index->message;
  // A broken or missing palette is its record's or its reference's finding, not the
  // texture's: the textures that name them convert as far as the check is concerned.
  EXPECT_EQ(find(report, CheckRule::UnconvertibleTexture, 0x06000007), nullptr);
  EXPECT_EQ(find(report, CheckRule::UnconvertibleTexture, 0x06000008), nullptr);
}

// --landblocks chooses where reach starts and nothing else: every record is read all the
// same, the findings are the same, only who reaches what differs.
TEST_F(CheckTest, TheAuditedLandblocksOnlyChooseWhereReachStarts) {
  const CheckReport both = check({kCheckTown, kCheckBroken});
  const CheckReport broken_only = check({kCheckBroken});
  EXPECT_EQ(broken_only.records_checked, both.records_checked);
  for (const CheckRule rule : check_rules()) {
    if (rule == CheckRule::Unreached) continue;
    EXPECT_EQ(broken_only.count(rule), both.count(rule)) << rule_name(rule);
  }
  for (const Finding& finding : broken_only.findings) {
    if (finding.id == dat::ids::landblock_info_id(kCheckBroken)) {
      EXPECT_EQ(finding.landblocks, std::vector<std::uint16_t>{kCheckBroken});
    } else {
      EXPECT_TRUE(finding.landblocks.empty()) << line(finding);
    }
  }
  // Nothing is reached now: every portal record of a known type is unreached.
  EXPECT_EQ(broken_only.count(CheckRule::Unreached), 29u);
  // A landblock the cell DAT does not hold reaches nothing and is counted all the same.
  const CheckReport absent = check({0x3000});
  EXPECT_EQ(absent.landblocks, std::vector<std::uint16_t>{0x3000});
  EXPECT_EQ(absent.count(CheckRule::Unreached), 29u);
}

TEST_F(CheckTest, TheFindingsAreTheSameWhateverTheThreads) {
  const std::string serial = doc(check({kCheckTown, kCheckBroken}, 1));
  for (int run = 0; run < 10; ++run) EXPECT_EQ(doc(check({kCheckTown, kCheckBroken}, 4)), serial) << run;
}

// The Textures hold 4 pixels each. A budget of 10 admits the first two that ask for it in
// id order and refuses the rest, whatever the threads.
TEST_F(CheckTest, APixelBudgetRefusesTexturesInIdOrder) {
  CheckOptions options;
  options.pixel_budget = 10;
  const CheckReport serial = check({kCheckTown}, 1, options);
  std::vector<std::uint32_t> refused;
  for (const Finding& f : serial.findings) {
    if (f.rule == CheckRule::UnconvertibleTexture && f.message.find("budget") != std::string::npos) {
      EXPECT_EQ(f.message, "2 x 2 pixels exceed what is left of the run's budget of decoded pixels");
      refused.push_back(f.id);
    }
  }
  EXPECT_EQ(refused, (std::vector<std::uint32_t>{0x06000005, 0x06000006, 0x06000007, 0x06000008, 0x06000009,
                                                  0x0600000A}));
  for (int run = 0; run < 10; ++run) EXPECT_EQ(doc(check({kCheckTown}, 4, options)), doc(serial)) << run;
}

// A work budget that refuses lookups on several threads is spent again on one: the
// observer hears why, and the findings are the serial executor's.
TEST_F(CheckTest, ASpentWorkBudgetIsCheckedAgainOnOneThread) {
  struct Observer : CheckObserver {
    void records_started(std::size_t, std::size_t, std::size_t threads) override { thread_counts.push_back(threads); }
    void rerun_on_one_thread(std::string_view why) override { reason = why; }
    std::vector<std::size_t> thread_counts;
    std::string reason;
  };
  const auto run = [](std::size_t threads, Observer& observer) {
    Dats dats = open(600);
    testing::ThreadExecutor executor(threads);
    auto report = check_world(dats.portal, dats.cell, std::vector<std::uint16_t>{kCheckTown}, {}, executor, &observer);
    return std::pair{doc(*report), report->budget_refusal};
  };
  Observer serial;
  const auto [serial_doc, serial_refusal] = run(1, serial);
  ASSERT_TRUE(serial_refusal.has_value());
  EXPECT_NE(serial_refusal->find("portal DAT"), std::string::npos) << *serial_refusal;
  EXPECT_NE(serial_doc.find("work budget"), std::string::npos) << "a refused read is an unreadable record";
  EXPECT_EQ(serial.thread_counts, std::vector<std::size_t>{1});

  Observer parallel;
  const auto [parallel_doc, parallel_refusal] = run(4, parallel);
  EXPECT_EQ(parallel.thread_counts, (std::vector<std::size_t>{4, 1}));
  EXPECT_EQ(parallel.reason, *serial_refusal);
  EXPECT_EQ(parallel_doc, serial_doc);
  EXPECT_EQ(parallel_refusal, serial_refusal);
}

// What a check holds stops at a limit, with an error that says which.
TEST_F(CheckTest, TheCheckStopsAtItsLimits) {
  const auto run = [](CheckLimits limits) {
    Dats dats = open();
    SerialExecutor executor;
    CheckOptions options;
    options.limits = limits;
    return check_world(dats.portal, dats.cell, std::vector<std::uint16_t>{kCheckTown, kCheckBroken}, options,
                       executor);
  };
  const struct {
    CheckLimits limits;
    CheckError::Kind kind;
    std::string message;
  } cases[] = {
      {{.max_findings = 10}, CheckError::Kind::TooManyFindings,
       "the DATs hold more than 10 findings, the most one run keeps; are they two halves of one world?"},
      {{.max_steps = 3}, CheckError::Kind::TooManySteps,
       "following the findings up to the landblocks takes more than 3 steps, the most one run does"},
      {{.max_pairs = 5}, CheckError::Kind::TooManyPairs,
       "the findings name more than 5 landblocks and surfaces in all, the most one run holds"},
  };
  for (const auto& c : cases) {
    const auto report = run(c.limits);
    ASSERT_FALSE(report) << c.message;
    EXPECT_EQ(report.error().kind, c.kind);
    EXPECT_EQ(report.error().message, c.message);
  }
  // 23 findings before reach, and a generous rest: enough; one finding fewer is not.
  EXPECT_TRUE(run({.max_findings = 23, .max_steps = 1000, .max_pairs = 1000}));
  EXPECT_FALSE(run({.max_findings = 22, .max_steps = 1000, .max_pairs = 1000}));
}

TEST(CheckNames, SeveritiesReadBackAndRulesAreInByteOrder) {
  for (const Severity s : {Severity::Info, Severity::Warning, Severity::Error}) {
    EXPECT_EQ(severity_from_name(severity_name(s)), s);
  }
  EXPECT_FALSE(severity_from_name("fatal"));
  const auto rules = check_rules();
  for (std::size_t i = 1; i < rules.size(); ++i) EXPECT_LT(rule_name(rules[i - 1]), rule_name(rules[i]));
}

}  // namespace
}  // namespace quillfen::audit
