// The run driver: the fixed sequence of a run, its console lines and its exit status.
#pragma once

#include <cstdio>
#include <expected>

#include "surface-classify-audit/cli.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::classify_audit {

using tool::RunError;

// Runs the audit described by `cli`, printing progress lines to `log`.
std::expected<void, RunError> run_audit(const Cli& cli, std::FILE* log);

// run_audit with the error report: returns the process exit status.
int run_tool(const Cli& cli, std::FILE* log);

}  // namespace quillfen::classify_audit
