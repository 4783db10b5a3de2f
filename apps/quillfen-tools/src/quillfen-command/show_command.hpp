// `quillfen show ID`: one record decoded and printed as a JSON document.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "quillfen/audit/record_json.hpp"
#include "quillfen-command/command.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "quillfen-command/dat_choice.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

struct ShowOptions {
  tool::DatPaths paths;
  std::uint32_t id = 0;
  std::optional<DatChoice> dat;         // absent: the portal DAT, then the cell DAT
  std::optional<dat::RecordKind> as;    // absent: the type by the id conventions
  audit::RecordJsonOptions json;        // --full
  bool resolve = false;
};

std::variant<ShowOptions, CliExit> parse_show(std::span<const std::string> args);

// The document of the record, indent 2 and a final newline.
std::expected<std::string, tool::RunError> show_document(const ShowOptions& options);

Command show_command();

}  // namespace quillfen::cmd
