// The category histogram as the programs print it.
#pragma once

#include <string>
#include <vector>

#include "quillfen/audit/category_counts.hpp"

namespace quillfen::tool {

// "Category histogram:" followed by "  {:>8} {}" per category, in ascending byte order of
// the name. Each line without its newline.
std::vector<std::string> histogram_lines(const audit::CategoryCounts& counts);

}  // namespace quillfen::tool
