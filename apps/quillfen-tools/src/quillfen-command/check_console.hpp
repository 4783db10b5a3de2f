// What `quillfen check` says on standard error about its findings: the counts per rule
// and severity, then the first findings of each rule, each as the sentence that says why
// it was made.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quillfen/audit/check.hpp"

namespace quillfen::cmd {

// How many findings of each rule the console shows; the document holds them all.
inline constexpr std::size_t kFirstFindings = 5;

// The counts and the first findings of each rule that has any.
std::vector<std::string> check_summary_lines(const audit::CheckReport& report);

// The first error findings of each rule that has any, for --quiet: nothing at all when
// there are none.
std::vector<std::string> check_error_lines(const audit::CheckReport& report);

}  // namespace quillfen::cmd
