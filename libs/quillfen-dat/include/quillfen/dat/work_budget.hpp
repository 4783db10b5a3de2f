// The work budget of a database: how many bytes its file lookups may read and expand over
// the database's life, so that a crafted file cannot make a run's work grow with the
// number of its entries times the size of the data they share.
#pragma once

#include <cstdint>

#include "quillfen/common/shared_budget.hpp"

namespace quillfen::dat {

// The default budget is this many times the file's length, and never less than
// kMinWorkBudget. A well-formed file stores each file in blocks of its own, so reading
// every entry once costs at most the file's length, and expanding it at most 8.5 times
// that; an audit reads a small part of its DATs (the town of the full-scale sample world
// reads 30 MB of a 190 MB portal DAT).
inline constexpr std::uint64_t kWorkBudgetPerFileByte = 4;
// However small the file, room to read a texture of 1 MiB 256 times over (surfaces share
// textures), while a crafted small file costs at most about a second of work.
inline constexpr std::uint64_t kMinWorkBudget = std::uint64_t{256} << 20;

std::uint64_t default_work_budget(std::uint64_t file_length);

// A byte count that concurrent callers draw from (common::SharedBudget).
using WorkBudget = common::SharedBudget;

}  // namespace quillfen::dat
