// Members are looked up by value once and kept: a world audit converts thousands.
#include "python_enums.hpp"

#include <array>
#include <string>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/dat/file_type/texture.hpp"

namespace quillfen::python {
namespace {

namespace sc = dat::surface_classify;

// Caches the Python enumeration classes from quillfen._enums, and for each C++ enum a table of its
// Python members indexed by the C++ integer value, so converting to Python is an array read.
// load_enum_classes must run before any other function here, since each one dereferences classes.
// It fills every table by calling the Python class with the value each name function gives. The
// from_object functions go the other way: they call the Python class, which accepts a member or
// its value, and map the member back. kRecordKinds counts RecordKind's values without Unknown.
constexpr std::size_t kRecordKinds = 8;  // RecordKind without Unknown

// Holds the class objects and the member tables; each table slot is the Python member for that
// integer value.
struct EnumClasses {
  py::object category;
  py::object record_kind;
  py::object texture_format;
  std::array<py::object, audit::kCategoryCount> categories;
  std::array<py::object, kRecordKinds> record_kinds;
  py::object severity;
  // Three slots, one each for Info, Warning and Error, so each Severity's integer value must be
  // below 3.
  std::array<py::object, 3> severities;
  std::array<py::object, audit::kCheckRuleCount> rules;
  std::array<py::object, audit::kChangeClassCount> changes;
  std::array<py::object, audit::kSurfaceClassCount> surface_changes;
};

// Each member of `type` by the value `name(v)` names, indexed by v.
template <class T, std::size_t N, class Values, class Name>
void members_by_name(std::array<py::object, N>& members, const py::object& type, const Values& values, Name name) {
  // name(value) gives the string the Python class looks up as a member's value. Each C++ value
  // must be below N to fit in the table.
  for (const T value : values) members[static_cast<std::size_t>(value)] = type(std::string(name(value)));
}

// Held for the life of the process, as the exception classes are.
EnumClasses* classes = nullptr;

}  // namespace

void load_enum_classes() {
  const py::module_ enums = py::module_::import("quillfen._enums");
  // The empty braces are the member tables, which the loops and calls below fill.
  classes = new EnumClasses{enums.attr("Category"), enums.attr("RecordKind"), enums.attr("TextureFormat"), {}, {},
                            enums.attr("Severity"), {}, {}, {}, {}};
  for (const sc::SurfaceCategory category : audit::categories_by_name()) {
    // The slot is the category's integer value, not its position in the name order
    // categories_by_name walks.
    classes->categories[static_cast<std::size_t>(category)] = classes->category(std::string(sc::display_name(category)));
  }
  // Indices 0 to 7 are cast straight to RecordKind, which relies on Unknown lying outside that
  // range.
  for (std::size_t i = 0; i < kRecordKinds; ++i) {
    const auto kind = static_cast<dat::RecordKind>(i);
    classes->record_kinds[i] = classes->record_kind(std::string(dat::record_kind_name(kind)));
  }
  constexpr std::array<audit::Severity, 3> kSeverities = {audit::Severity::Info, audit::Severity::Warning,
                                                           audit::Severity::Error};
  members_by_name<audit::Severity>(classes->severities, classes->severity, kSeverities, audit::severity_name);
  members_by_name<audit::CheckRule>(classes->rules, enums.attr("CheckRule"), audit::check_rules(), audit::rule_name);
  members_by_name<audit::ChangeClass>(classes->changes, enums.attr("ChangeClass"), audit::kChangeClasses,
                                      audit::change_class_name);
  members_by_name<audit::SurfaceClass>(classes->surface_changes, enums.attr("SurfaceClass"), audit::kSurfaceClasses,
                                       audit::surface_class_name);
}

py::object category_object(sc::SurfaceCategory category) {
  return classes->categories[static_cast<std::size_t>(category)];
}

sc::SurfaceCategory category_from_object(py::handle object) {
  const py::object member = classes->category(object);  // raises ValueError for anything else
  // The member's value is a display name, which category_from_name maps back to the C++ category.
  const auto category = audit::category_from_name(member.attr("value").cast<std::string>());
  return *category;  // every member's value is a display name
}

py::object record_kind_object(dat::RecordKind kind) { return classes->record_kinds[static_cast<std::size_t>(kind)]; }

dat::RecordKind record_kind_from_object(py::handle object) {
  // Identity with a cached member gives the index back. A member that matches none of them raises
  // ValueError.
  const py::object member = classes->record_kind(object);
  for (std::size_t i = 0; i < kRecordKinds; ++i) {
    if (member.is(classes->record_kinds[i])) return static_cast<dat::RecordKind>(i);
  }
  throw py::value_error("not a RecordKind");
}

py::object texture_format_object(std::uint32_t format_raw) {
  // A raw format that texture_format_from_raw does not recognise comes back as a plain int instead
  // of raising.
  if (dat::file_type::texture_format_from_raw(format_raw)) return classes->texture_format(format_raw);
  return py::int_(format_raw);
}

py::object severity_object(audit::Severity severity) {
  return classes->severities[static_cast<std::size_t>(severity)];
}

audit::Severity severity_from_object(py::handle object) {
  const py::object member = classes->severity(object);  // raises ValueError for anything else
  // As with categories, the member's value is the name that severity_from_name maps back, and the
  // optional is dereferenced on that basis.
  return *audit::severity_from_name(member.attr("value").cast<std::string>());
}

py::object check_rule_object(audit::CheckRule rule) { return classes->rules[static_cast<std::size_t>(rule)]; }

py::object change_class_object(audit::ChangeClass change) {
  return classes->changes[static_cast<std::size_t>(change)];
}

py::object surface_class_object(audit::SurfaceClass change) {
  return classes->surface_changes[static_cast<std::size_t>(change)];
}

}  // namespace quillfen::python
