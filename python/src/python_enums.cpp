// Members are looked up by value once and kept: a world audit converts thousands.
#include "python_enums.hpp"

#include <array>
#include <string>

#include "quillfen/audit/category_counts.hpp"
#include "quillfen/dat/file_type/texture.hpp"

namespace quillfen::python {
namespace {

namespace sc = dat::surface_classify;

constexpr std::size_t kRecordKinds = 8;  // RecordKind without Unknown

struct EnumClasses {
  py::object category;
  py::object record_kind;
  py::object texture_format;
  std::array<py::object, audit::kCategoryCount> categories;
  std::array<py::object, kRecordKinds> record_kinds;
};

// Held for the life of the process, as the exception classes are.
EnumClasses* classes = nullptr;

}  // namespace

void load_enum_classes() {
  const py::module_ enums = py::module_::import("quillfen._enums");
  classes = new EnumClasses{enums.attr("Category"), enums.attr("RecordKind"), enums.attr("TextureFormat"), {}, {}};
  for (const sc::SurfaceCategory category : audit::categories_by_name()) {
    classes->categories[static_cast<std::size_t>(category)] = classes->category(std::string(sc::display_name(category)));
  }
  for (std::size_t i = 0; i < kRecordKinds; ++i) {
    const auto kind = static_cast<dat::RecordKind>(i);
    classes->record_kinds[i] = classes->record_kind(std::string(dat::record_kind_name(kind)));
  }
}

py::object category_object(sc::SurfaceCategory category) {
  return classes->categories[static_cast<std::size_t>(category)];
}

sc::SurfaceCategory category_from_object(py::handle object) {
  const py::object member = classes->category(object);  // raises ValueError for anything else
  const auto category = audit::category_from_name(member.attr("value").cast<std::string>());
  return *category;  // every member's value is a display name
}

py::object record_kind_object(dat::RecordKind kind) { return classes->record_kinds[static_cast<std::size_t>(kind)]; }

dat::RecordKind record_kind_from_object(py::handle object) {
  const py::object member = classes->record_kind(object);
  for (std::size_t i = 0; i < kRecordKinds; ++i) {
    if (member.is(classes->record_kinds[i])) return static_cast<dat::RecordKind>(i);
  }
  throw py::value_error("not a RecordKind");
}

py::object texture_format_object(std::uint32_t format_raw) {
  if (dat::file_type::texture_format_from_raw(format_raw)) return classes->texture_format(format_raw);
  return py::int_(format_raw);
}

}  // namespace quillfen::python
