// The console table of `quillfen size`: the largest landblocks by texture memory with
// their share of the world's, then the totals. Sizes read as B, KiB, MiB or GiB; the
// document has the exact bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillfen/audit/landblock_costs.hpp"

namespace quillfen::cmd {

// `bytes` in the largest unit it reaches, one decimal past bytes: "512 B", "1.5 KiB",
// "12.0 MiB".
std::string size_text(std::uint64_t bytes);

// The header, the first `top` landblocks by texture memory and the TOTAL line: aligned
// columns (`columns`, for a terminal) or tab-separated fields (for a pipe), with a final
// newline on each line.
std::string size_table(const audit::WorldCosts& costs, std::size_t top, bool columns);

}  // namespace quillfen::cmd
