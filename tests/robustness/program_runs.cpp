// The runs of each program that the crafted-files harness and the programs' tests of
// hostile surroundings share: how each is run on a DAT pair under the suite's caps, and
// what every run of it must leave behind.
#include "robustness/program_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace quillfen::testing {

namespace fs = std::filesystem;

namespace classify_run {

// A P6 file whose pixel bytes are all there: header, then exactly width x height x 3.
bool complete_ppm(const fs::path& path) {
  // A file that cannot be opened counts as incomplete instead of throwing, so a missing sheet
  // fails the check with a plain false.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char start[64] = {};
  // 63 bytes are enough for any header this check can accept: with two ten-digit dimensions,
  // "P6\n4294967295 4294967295\n255\n" is only 29 bytes.
  const std::size_t got = std::fread(start, 1, sizeof start - 1, file);
  std::fclose(file);
  unsigned width = 0;
  unsigned height = 0;
  // sscanf is lenient because a whitespace character in the format matches any run of whitespace,
  // even none. Only the two numbers are taken from it, and the exact header is rebuilt on the next
  // line.
  if (std::sscanf(std::string(start, got).c_str(), "P6\n%u %u\n255\n", &width, &height) != 2) return false;
  // Rebuilding the header rejects forms that sscanf let through. "P6 2 3 255\n" and "P6\n02
  // 3\n255\n" both scan as 2 and 3, but neither starts with "P6\n2 3\n255\n".
  const std::string header = fmt::format("P6\n{} {}\n255\n", width, height);
  // The size is worked out in 64 bits, so large dimensions cannot wrap. For "P6\n2 3\n255\n", an
  // 11-byte header, the file must be exactly 11 + 2 * 3 * 3 = 29 bytes, and a file cut short or
  // overlong fails.
  return std::string_view(start, got).starts_with(header) &&
         fs::file_size(path) == header.size() + std::uint64_t{width} * height * 3;
}

// Outputs of an earlier run, which a failed run must leave as they are.
void place_previous_outputs(const TempDir& dir) {
  // out/ must exist before the tool runs, because the placeholders go there and expect_clean_end
  // compares the outputs against them.
  fs::create_directories(dir / "out");
  // The span views the string_view's bytes as uint8 without copying them. These same two constants
  // are what expect_clean_end accepts as an output left alone.
  write_file_bytes(dir / "out" / "audit.json", std::span(reinterpret_cast<const std::uint8_t*>(kPreviousJson.data()),
                                                         kPreviousJson.size()));
  write_file_bytes(dir / "out" / "sheet.ppm", std::span(reinterpret_cast<const std::uint8_t*>(kPreviousSheet.data()),
                                                        kPreviousSheet.size()));
}

// What every run must satisfy, whatever it was given.
void expect_clean_end(const TempDir& dir, const ToolRun& run) {
  // ASSERT returns only from this helper, not from the calling test. A fatal failure here skips
  // every output check below, and the test itself keeps running.
  ASSERT_FALSE(run.result.timed_out) << run.result.err.substr(0, 2000);
  // Only 0 (success) and 1 (reported failure) are allowed. The message carries the processor time
  // and the start of standard error.
  ASSERT_TRUE(run.result.exit_status == 0 || run.result.exit_status == 1)
      << "status " << run.result.exit_status << " after " << run.result.cpu_seconds << " s of processor time\n"
      << run.result.err.substr(0, 4000);
  // These two flags from the run are checked on every status, not only on success.
  EXPECT_TRUE(run.dats_unchanged);
  EXPECT_TRUE(run.only_outputs_written) << run.unexpected_files;
  const fs::path json = dir / "out" / "audit.json";
  const fs::path sheet = dir / "out" / "sheet.ppm";
  // On success both outputs must be whole: the JSON parses and the sheet passes complete_ppm.
  if (run.result.exit_status == 0) {
    EXPECT_TRUE(nlohmann::json::accept(read_text(json)));
    EXPECT_TRUE(complete_ppm(sheet));
  } else {
    // Here the report may stand anywhere in standard error, whereas quillfen_run's
    // expect_clean_end needs it at the very start.
    EXPECT_NE(run.result.err.find("Error: "), std::string::npos) << run.result.err;
    // Each output is the earlier one or a complete new one, never something in between.
    const std::string json_text = read_text(json);
    // The message shows at most 200 bytes of what may be a very large file.
    EXPECT_TRUE(json_text == kPreviousJson || nlohmann::json::accept(json_text)) << json_text.substr(0, 200);
    // The sheet passes if it is complete or byte-for-byte the placeholder, so a partly written
    // sheet of any length fails both tests.
    EXPECT_TRUE(complete_ppm(sheet) || read_text(sheet) == kPreviousSheet);
  }
}

// This uses the throwing parse, so a malformed audit.json fails the calling test with an exception
// rather than a false value.
nlohmann::json audit_json(const TempDir& dir) { return nlohmann::json::parse(read_text(dir / "out" / "audit.json")); }

}  // namespace classify_run

namespace world_run {

// The tool gets the out directory rather than a file name, because it writes all five outputs into
// it. jobs defaults to kJobs, which is 2.
ProcessResult run_world(const TempDir& dir, const ToolRunOptions& options, int jobs) {
  const std::vector<std::string> args = {"--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                                         (dir / "cell.dat").string(), "--out-dir", (dir / "out").string(),
                                         "--jobs", std::to_string(jobs)};
  // Whatever options the caller gives, such as a different stream target, pass through
  // capped_process_options, so the suite's caps still apply.
  return run_process(QUILLFEN_WORLD_AUDIT_TOOL, args, capped_process_options(options));
}

// Every output gets the same placeholder, "previous". It neither parses as JSON nor starts with
// the PNG signature, so complete_output never mistakes a left-alone file for a new one.
void place_previous_outputs(const TempDir& dir) {
  fs::create_directories(dir / "out");
  for (const std::string_view name : kOutputs) {
    write_file_bytes(dir / "out" / name, std::span(reinterpret_cast<const std::uint8_t*>(kPrevious.data()), kPrevious.size()));
  }
}

// A JSON document that parses, or a PNG file that ends with its IEND chunk.
bool complete_output(const fs::path& path) {
  // Files are told apart only by extension. A .json file must parse; anything else, here the two
  // PNG maps, must start with the signature and end with the end chunk.
  const std::string text = read_text(path);
  if (path.extension() == ".json") return nlohmann::json::accept(text);
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // The length 12 is given explicitly because the literal begins with zero bytes. A view built
  // from the bare pointer would stop at the first zero and be empty.
  constexpr std::string_view kEnd = std::string_view("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return text.starts_with(kSignature) && text.ends_with(kEnd);
}

void expect_clean_end(const TempDir& dir, const ProcessResult& result) {
  // As in classify_run, a timeout or a status other than 0 or 1 stops this helper before any
  // output is read.
  ASSERT_FALSE(result.timed_out) << result.err.substr(0, 2000);
  ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1)
      << "status " << result.exit_status << " after " << result.cpu_seconds << " s of processor time\n"
      << result.err.substr(0, 4000);
  // Only status 1 needs the report, and it may stand anywhere in standard error.
  if (result.exit_status == 1) {
    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
  }
  // Whatever the status, each of the five outputs must be whole or still the placeholder. A file
  // cut off partway fails both tests.
  for (const std::string_view name : kOutputs) {
    const fs::path path = dir / "out" / name;
    const bool complete = complete_output(path);
    EXPECT_TRUE(complete || read_text(path) == kPrevious) << name;
    // On success no output may still be the placeholder, so a run that returned 0 without writing
    // one of them fails here.
    if (result.exit_status == 0) {
      EXPECT_TRUE(complete) << name;
    }
  }
  // Directory order is unspecified, so both lists are sorted before being compared. The comparison
  // fails on any extra name, such as a leftover temporary, and on any missing output.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  std::vector<std::string> expected(std::begin(kOutputs), std::end(kOutputs));
  std::ranges::sort(expected);
  EXPECT_EQ(names, expected);
}

// This uses the throwing parse, so a malformed world.json fails the calling test with an
// exception.
nlohmann::json world_json(const TempDir& dir) { return nlohmann::json::parse(read_text(dir / "out" / "world.json")); }

}  // namespace world_run

namespace check_run {

// Unlike run_diff, this neither creates out/ nor places a previous check.json. Because
// expect_clean_end requires kPrevious after status 2, the caller must put that file there first.
ProcessResult run_check(const TempDir& dir, int jobs) {
  const std::vector<std::string> args = {"check", "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                                         (dir / "cell.dat").string(), "--out", (dir / "out" / "check.json").string(),
                                         "--jobs", std::to_string(jobs)};
  return run_process(QUILLFEN_COMMAND, args, capped_process_options({}));
}

void expect_clean_end(const TempDir& dir, const ProcessResult& result) {
  ASSERT_FALSE(result.timed_out) << result.err.substr(0, 2000);
  // Three statuses are allowed here, and 2 is the failure. Both 0 and 1 require a check.json that
  // parses.
  ASSERT_TRUE(result.exit_status >= 0 && result.exit_status <= 2)
      << "status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  const std::string text = read_text(dir / "out" / "check.json");
  if (result.exit_status == 2) {
    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
    // After a failure the file must be exactly the placeholder. Unlike classify_run and world_run,
    // a complete new file is not accepted.
    EXPECT_EQ(text, kPrevious);
  } else {
    EXPECT_TRUE(nlohmann::json::accept(text)) << text.substr(0, 2000);
  }
  // With a single expected name no sort is needed. Any other entry, such as a temporary, fails the
  // comparison.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"check.json"});
}

nlohmann::json check_json(const TempDir& dir) { return nlohmann::json::parse(read_text(dir / "out" / "check.json")); }

}  // namespace check_run

namespace diff_run {

// create_directories also makes any missing parents, so old_dir and new_dir can be fresh
// subdirectories of the test's directory.
void write_world(const fs::path& dir, const DatImages& images) {
  fs::create_directories(dir);
  write_file_bytes(dir / "portal.dat", images.portal);
  write_file_bytes(dir / "cell.dat", images.cell);
}

// The placeholders are placed here before every run, so each call starts from the same earlier
// outputs. --jobs is fixed at 2, and --html is always passed.
ProcessResult run_diff(const TempDir& dir, const fs::path& old_dir, const fs::path& new_dir) {
  fs::create_directories(dir / "out");
  // Only diff.json and diff.md are placed beforehand.
  for (const char* name : {"diff.json", "diff.md"}) {
    write_file_bytes(dir / "out" / name,
                     std::span(reinterpret_cast<const std::uint8_t*>(kPrevious.data()), kPrevious.size()));
  }
  const std::vector<std::string> args = {"diff",
                                         "--old-portal", (old_dir / "portal.dat").string(),
                                         "--old-cell", (old_dir / "cell.dat").string(),
                                         "--new-portal", (new_dir / "portal.dat").string(),
                                         "--new-cell", (new_dir / "cell.dat").string(),
                                         "--out-dir", (dir / "out").string(),
                                         "--jobs", "2", "--html"};
  return run_process(QUILLFEN_COMMAND, args, capped_process_options({}));
}

void expect_clean_end(const TempDir& dir, const ProcessResult& result) {
  ASSERT_FALSE(result.timed_out) << result.err.substr(0, 2000);
  // Status 2 is the failure. Both 0 and 1 mean a finished diff, and the check below tells them
  // apart by whether anything is listed.
  ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1 || result.exit_status == 2)
      << "status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  const std::string json = read_text(dir / "out" / "diff.json");
  const std::string notes = read_text(dir / "out" / "diff.md");
  if (result.exit_status == 2) {
    EXPECT_NE(result.err.find("Error: "), std::string::npos) << result.err;
    // After a failure, diff.json is either untouched or wholly new. diff.md is not checked on this
    // path.
    EXPECT_TRUE(json == kPrevious || nlohmann::json::accept(json));
  } else {
    // This is an ASSERT rather than an EXPECT because the parse two lines down would throw on text
    // that does not parse.
    ASSERT_TRUE(nlohmann::json::accept(json)) << json.substr(0, 200);
    EXPECT_TRUE(notes.starts_with("# Patch notes\n")) << notes.substr(0, 200);
    // Status 1 exactly when some level lists something.
    const auto doc = nlohmann::json::parse(json);
    // listed gathers every level: surfaces, landblocks, and the added, removed and changed lists
    // of both DATs. One changed portal file makes it true, so the status must then be 1; with
    // every list empty it must be 0.
    bool listed = !doc["surfaces"].empty() || !doc["landblocks"].empty();
    for (const char* dat : {"portal", "cell"}) {
      for (const char* change : {"added", "removed", "changed"}) listed = listed || !doc["files"][dat][change].empty();
    }
    EXPECT_EQ(listed, result.exit_status == 1) << result.err;
  }
  // The walk goes down into subdirectories too. A name that starts with "." or contains ".tmp"
  // counts as a leftover temporary.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".") || name.find(".tmp") != std::string::npos) << entry.path();
  }
}

}  // namespace diff_run

namespace quillfen_run {

// Unlike diff_run::write_world, this does not create dir, so the directory must already exist.
void write_images(const fs::path& dir, const DatImages& images) {
  write_file_bytes(dir / "portal.dat", images.portal);
  write_file_bytes(dir / "cell.dat", images.cell);
}

// Size and modification time together stand for a DAT being untouched. The defaulted == compares
// both fields.
struct DatStamp {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  bool operator==(const DatStamp&) const = default;
};

// Both filesystem calls throw if the file is gone, so a DAT removed by a run fails the test with
// an exception.
DatStamp stamp(const fs::path& path) { return {fs::file_size(path), fs::last_write_time(path)}; }

// args must hold at least the subcommand, because front() on an empty vector is undefined. For
// example, {"show", "0x08000001", "--resolve"} becomes show --portal-dat DIR/portal.dat --cell-dat
// DIR/cell.dat 0x08000001 --resolve.
ProcessResult run_quillfen(const TempDir& dir, std::vector<std::string> args) {
  std::vector<std::string> all{args.front(), "--portal-dat", (dir / "portal.dat").string(), "--cell-dat",
                               (dir / "cell.dat").string()};
  all.insert(all.end(), args.begin() + 1, args.end());
  return run_process(QUILLFEN_COMMAND, all, capped_process_options({}));
}

// Status 0 or 1 in time, with the report on 1.
void expect_clean_end(const ProcessResult& result, std::string_view what) {
  // what names the run in every message, since one test makes many runs.
  ASSERT_FALSE(result.timed_out) << what << "\n" << result.err.substr(0, 2000);
  ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1)
      << what << ": status " << result.exit_status << "\n" << result.err.substr(0, 4000);
  if (result.exit_status == 1) {
    // This is stricter than the other programs' checks: the report must open standard error, not
    // merely appear in it.
    EXPECT_TRUE(result.err.starts_with("Error: ")) << what << "\n" << result.err;
  }
}

// This is the same signature and end-chunk test as world_run::complete_output, applied without
// looking at the extension.
bool complete_png(const fs::path& path) {
  const std::string text = read_text(path);
  constexpr std::string_view kEnd = std::string_view("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return text.starts_with("\x89PNG\r\n\x1a\n") && text.ends_with(kEnd);
}

// Every file of the export is complete: the index parses, each PNG ends with IEND, each
// .gltf's mesh files are there at their lengths, and no temporary file is left.
void expect_complete_export(const fs::path& out, const ProcessResult& result) {
  // A run that never created the export directory leaves nothing to check.
  if (!fs::exists(out)) return;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    // Only regular files are judged; directories are walked into but not checked themselves.
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    // A name starting with "." is taken for a temporary file the run left behind.
    EXPECT_FALSE(path.filename().string().starts_with(".")) << "left behind: " << path;
    if (path.extension() == ".png") {
      EXPECT_TRUE(complete_png(path)) << path;
    }
    if (path.extension() == ".glb") {
      const std::string glb = read_text(path);
      // Twenty bytes cover the 12-byte binary glTF header and the 8-byte header of its first
      // chunk. A failed ASSERT also ends this helper, so the remaining files go unchecked.
      ASSERT_GE(glb.size(), 20u) << path;
      std::uint32_t length = 0;
      // The total length sits at bytes 8 to 11. memcpy avoids an unaligned read, and the value is
      // taken in host byte order.
      std::memcpy(&length, glb.data() + 8, 4);
      EXPECT_TRUE(glb.starts_with("glTF")) << path;
      EXPECT_EQ(length, glb.size()) << path;
    }
    if (path.extension() == ".gltf") {
      const std::string text = read_text(path);
      // ASSERT comes first because the parse on the next line would throw on text that does not
      // parse.
      ASSERT_TRUE(nlohmann::json::accept(text)) << path;
      // Each buffer it refers to is a complete mesh file of the run.
      for (const auto& buffer : nlohmann::json::parse(text).value("buffers", nlohmann::json::array())) {
        const fs::path bin = path.parent_path() / buffer.at("uri").get<std::string>();
        ASSERT_TRUE(fs::exists(bin)) << path << " refers to " << bin;
        // The mesh file must be exactly the declared byteLength, so a .bin that is cut short or
        // overlong fails.
        EXPECT_EQ(fs::file_size(bin), buffer.at("byteLength").get<std::uint64_t>()) << bin;
      }
    }
  }
  // The index is judged only after success. Parsing with exceptions turned off gives a discarded
  // value instead of throwing.
  if (result.exit_status == 0) {
    const auto index = nlohmann::json::parse(read_text(out / "index.json"), nullptr, false);
    ASSERT_FALSE(index.is_discarded());
    for (const auto& surface : index["surfaces"]) {
      // Each surface must either name its file or give a reason. A named file must exist relative
      // to out.
      EXPECT_TRUE(surface.contains("file") || surface.contains("reason")) << surface.dump();
      if (surface.contains("file") && surface["file"].is_string()) {
        EXPECT_TRUE(fs::exists(out / surface["file"].get<std::string>()));
      }
    }
    for (const char* list : {"models", "scenes"}) {
      // Either list may be absent, and a missing list is skipped.
      if (!index.contains(list)) continue;
      for (const auto& entry : index[list]) {
        EXPECT_TRUE(entry["file"].is_string() || entry.contains("reason")) << entry.dump();
        if (entry["file"].is_string()) {
          EXPECT_TRUE(fs::exists(out / entry["file"].get<std::string>()));
        }
      }
    }
  }
}

// The ids `show` is asked for: every record of the small world, and ids it lacks.
const std::vector<std::vector<std::string>> kShows = {
    {"0x08000001", "--resolve"}, {"0x08000002", "--resolve"}, {"0x08000003", "--resolve", "--full"},
    {"0x08000100", "--resolve"}, {"0x05000001"},               {"0x06000001", "--full"},
    {"0x06000002"},              {"0x06000003"},               {"0x04000001"},
    {"0x01000001", "--full"},    {"0x02000001"},               {"0xA9B4FFFE"},
    {"0xA9B40100", "--full"},    {"0x0E000001", "--as", "GfxObj"}, {"0x7F000000"}};

// The stamps are taken before the first run and compared after the last, so a change made by any
// single run fails the final check.
void run_every_subcommand(const TempDir& dir) {
  const DatStamp portal = stamp(dir / "portal.dat");
  const DatStamp cell = stamp(dir / "cell.dat");

  // The two ls forms are checked differently. The --summary form, told apart below by its three
  // arguments, must print one JSON document; plain ls --json is checked as one document per line.
  for (const auto& args : {std::vector<std::string>{"ls", "--json"}, {"ls", "--summary", "--json"}}) {
    const ProcessResult result = run_quillfen(dir, args);
    // args[1] labels the messages as "--json" or "--summary".
    expect_clean_end(result, args[1]);
    if (result.exit_status != 0) continue;
    if (args.size() == 3) {
      EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out.substr(0, 400);
      continue;
    }
    // The loop walks newline-terminated lines: for "{}\n{}\n" it checks [0,2) and then [3,5). Text
    // after the last newline is not checked, and a failed ASSERT ends run_every_subcommand at the
    // first bad line, skipping show and export.
    for (std::size_t start = 0, end; (end = result.out.find('\n', start)) != std::string::npos; start = end + 1) {
      ASSERT_TRUE(nlohmann::json::accept(result.out.substr(start, end - start))) << result.out.substr(start, 200);
    }
  }
  // Each kShows entry follows "show", giving labels such as "show 0x06000001 --full". Ids the
  // world lacks must still end with status 0 or 1.
  for (const auto& show : kShows) {
    std::vector<std::string> args{"show"};
    args.insert(args.end(), show.begin(), show.end());
    const ProcessResult result = run_quillfen(dir, args);
    expect_clean_end(result, fmt::format("show {}", fmt::join(show, " ")));
    if (result.exit_status == 0) {
      EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out.substr(0, 400);
    }
  }
  // All four exports write into the same out/ without clearing it, so each check sees that run's
  // files on top of those left by the earlier runs.
  for (const auto& choice : {std::vector<std::string>{},
                             {"--all", "--textures", "all"},
                             {"--scenes", "--models", "all"},
                             {"--scenes", "--models", "reached", "--format", "gltf", "--paint", "category"}}) {
    std::vector<std::string> args{"export", "--out-dir", (dir / "out").string(), "--jobs", "2"};
    args.insert(args.end(), choice.begin(), choice.end());
    const ProcessResult result = run_quillfen(dir, args);
    expect_clean_end(result, fmt::format("export {}", fmt::join(choice, " ")));
    expect_complete_export(dir / "out", result);
  }
  // There are two separate EXPECTs, so a change to either DAT is reported on its own.
  EXPECT_EQ(stamp(dir / "portal.dat"), portal);
  EXPECT_EQ(stamp(dir / "cell.dat"), cell);
}

}  // namespace quillfen_run

}  // namespace quillfen::testing
