// --dat and the DATs it opens.
#include "quillfen-command/dat_choice.hpp"

#include "tool-support/error_report.hpp"

namespace quillfen::cmd {

// When both_allowed is false, "both" is rejected like any unknown text, so the caller sees only
// nullopt.
std::optional<DatChoice> parse_dat_choice(std::string_view text, bool both_allowed) {
  if (text == "portal") return DatChoice::Portal;
  if (text == "cell") return DatChoice::Cell;
  if (text == "both" && both_allowed) return DatChoice::Both;
  return std::nullopt;
}

// Both passes each test, since it is neither Cell nor Portal.
bool includes_portal(DatChoice choice) { return choice != DatChoice::Cell; }
bool includes_cell(DatChoice choice) { return choice != DatChoice::Portal; }

// The portal DAT is opened first; if it fails, the cell DAT is never tried. A side that was not
// chosen stays empty in ChosenDats.
std::expected<ChosenDats, tool::RunError> open_chosen_dats(const tool::DatPaths& paths, DatChoice choice) {
  ChosenDats dats;
  if (includes_portal(choice)) {
    auto portal = dat::DatDatabase::open(paths.portal_dat);
    if (!portal) return std::unexpected(tool::to_run_error(portal.error()));
    dats.portal.emplace(std::move(*portal));
  }
  if (includes_cell(choice)) {
    auto cell = dat::DatDatabase::open(paths.cell_dat);
    if (!cell) return std::unexpected(tool::to_run_error(cell.error()));
    dats.cell.emplace(std::move(*cell));
  }
  return dats;
}

}  // namespace quillfen::cmd
