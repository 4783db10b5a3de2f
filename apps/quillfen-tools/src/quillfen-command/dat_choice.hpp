// Which DATs a subcommand reads (--dat), and opening just those.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "quillfen/dat/database.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

enum class DatChoice : std::uint8_t { Portal, Cell, Both };

// "portal", "cell" or, where `both_allowed`, "both".
std::optional<DatChoice> parse_dat_choice(std::string_view text, bool both_allowed);

bool includes_portal(DatChoice choice);
bool includes_cell(DatChoice choice);

// The chosen DATs opened, the portal DAT first; the others stay closed (and need not exist).
struct ChosenDats {
  std::optional<dat::DatDatabase> portal;
  std::optional<dat::DatDatabase> cell;
};
std::expected<ChosenDats, tool::RunError> open_chosen_dats(const tool::DatPaths& paths, DatChoice choice);

}  // namespace quillfen::cmd
