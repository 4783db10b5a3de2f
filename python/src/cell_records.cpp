// The cell DAT's records: what stands on a landblock and its interior cells.
#include "record_binding.hpp"
#include "records_binding.hpp"

namespace quillfen::python {

// Each record type is bound as a class with its docstring and then passed to def_codec. The parts
// of a landblock are bound before LandblockInfo, which holds them, so pybind11 can name them in
// later signatures.
void bind_cell_records(py::module_& module) {
  def_codec(bind_record<lb::Stab>(module, "A static object of a landblock: its model id and frame."));
  def_codec(bind_record<lb::PortalInternal>(module, "A portal of a building, with the stabs it shows."));
  def_codec(bind_record<lb::BuildInfo>(module, "A building of a landblock: its model, frame and portals."));
  def_codec(bind_record<lb::RestrictionTable>(module, "A landblock's restriction table (tables: key to value)."));
  def_codec(bind_record<lb::LandblockInfo>(
      module, "What stands on one landblock (cell id KEY << 16 | 0xFFFE): objects, buildings and an optional "
              "restriction table."));

  // The interior cell's parts come before EnvCell. ec::Stab is bound separately from lb::Stab,
  // with its own docstring.
  def_codec(bind_record<ec::CellPortal>(module, "A portal from an interior cell to a neighbouring cell."));
  def_codec(bind_record<ec::Stab>(module, "An object placed in an interior cell: its model id (stab_id) and position."));
  def_codec(bind_record<ec::EnvCell>(
      module, "One interior cell of a landblock (cell numbers 0x0001 to 0xFFFD): the surfaces it uses (their "
              "low 16 bits), its position, portals and static objects."));
}

}  // namespace quillfen::python
