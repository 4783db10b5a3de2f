// A DAT pair built to show every rule of the check: each reference field, a broken record
// of each kind, and reach through every kind of record (a model placed only in a cell, a
// texture named only by a list entry that is not the last, a palette named only by a
// surface, a part whose id is of no known type). Landblock 0x1000 holds nearly all of it;
// 0x2000 holds one LandblockInfo that does not decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quillfen::testing {

inline constexpr std::uint16_t kCheckTown = 0x1000;
inline constexpr std::uint16_t kCheckBroken = 0x2000;

void write_check_world(const std::filesystem::path& portal, const std::filesystem::path& cell);

// Every finding of a check of both landblocks, one line each in document order:
// "rule severity type id[ field target] [landblocks]{surfaces}".
std::vector<std::string> check_world_findings();

// The records of each type the check reads, as check.json lists them (by name).
std::vector<std::pair<std::string, std::uint64_t>> check_world_records();

}  // namespace quillfen::testing
