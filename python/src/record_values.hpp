// Record values in Python: as objects (attributes hand out nested records as views into
// their parent, which they keep alive, so nothing is copied), as plain dicts (to_dict) and
// as repr text. Every record type of record_fields.hpp goes through these three.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "quillfen/audit/float_format.hpp"
#include "quillfen/dat/flat_map.hpp"
#include "python_enums.hpp"
#include "record_fields.hpp"

namespace quillfen::python {

namespace py = pybind11;

// Object hands nested records out as views tied to their parent object. Dict turns everything into
// plain dicts, lists, ints and strings.
enum class Form : std::uint8_t { Object, Dict };

// Classifies a value's type. The primary template has every flag false, and each specialisation
// inherits those and turns exactly one on.
template <class V>
struct ContainerTraits {
  static constexpr bool vector = false, optional = false, flat_map = false, array = false, box = false,
                        variant = false;
};
template <class E, class A>
struct ContainerTraits<std::vector<E, A>> : ContainerTraits<void> {
  static constexpr bool vector = true;
};
template <class E>
struct ContainerTraits<std::optional<E>> : ContainerTraits<void> {
  static constexpr bool optional = true;
};
template <class K, class E>
struct ContainerTraits<dat::FlatMap<K, E>> : ContainerTraits<void> {
  static constexpr bool flat_map = true;
};
template <class E, std::size_t N>
struct ContainerTraits<std::array<E, N>> : ContainerTraits<void> {
  static constexpr bool array = true;
};
template <class E>
struct ContainerTraits<dat::physics::Box<E>> : ContainerTraits<void> {
  static constexpr bool box = true;
};
template <class... E>
struct ContainerTraits<std::variant<E...>> : ContainerTraits<void> {
  static constexpr bool variant = true;
};

// A false that depends on the type, so the static_asserts fire only for a type that actually
// reaches them.
template <class>
inline constexpr bool kAlwaysFalse = false;

// Declared ahead because to_python's BspNode branch builds dicts before the definition below.
template <IsRecord T>
py::dict record_dict(const T& record);

// The three kinds of BSP node by the names the format gives them.
inline const char* bsp_node_kind(const dat::physics::BspNode& node) {
  // Must follow the order of BspNode::value's alternatives: index 0 is Leaf, 1 Portal, 2 Internal.
  constexpr std::array<const char*, 3> kNames = {"Leaf", "Portal", "Internal"};
  return kNames[node.value.index()];
}

template <class V>
py::object to_python(const V& value, Style style, Form form, py::handle owner) {
  using Traits = ContainerTraits<V>;
  // bool is tested before the integral branch, since std::is_integral holds for bool and would
  // otherwise give an int.
  if constexpr (std::is_same_v<V, bool>) {
    return py::bool_(value);
  } else if constexpr (std::is_same_v<V, dat::surface_classify::SurfaceCategory>) {
    // A Category member; its display name in a dict, as the documents write it.
    if (form == Form::Dict) return py::str(std::string(dat::surface_classify::display_name(value)));
    return category_object(value);
  } else if constexpr (std::is_integral_v<V>) {
    return py::int_(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    // Floats of any width become Python floats via double.
    return py::float_(static_cast<double>(value));
  } else if constexpr (std::is_same_v<V, std::array<char, 4>>) {
    // All four chars are taken, with no stop at a NUL.
    return py::str(value.data(), value.size());
  } else if constexpr (std::is_same_v<V, std::string>) {
    return py::str(value);
  } else if constexpr (Traits::array || Traits::vector) {
    if constexpr (std::is_same_v<typename V::value_type, std::uint8_t>) {
      // Only uint8_t lists under Bytes become bytes; other lists, and uint8_t lists in other
      // styles, become lists of ints.
      if (style == Style::Bytes) return py::bytes(reinterpret_cast<const char*>(value.data()), value.size());
    }
    py::list list(value.size());
    // Elements inherit the style, form and owner, so a Hex list's ints and nested views behave
    // like the field's own.
    for (std::size_t i = 0; i < value.size(); ++i) list[i] = to_python(value[i], style, form, owner);
    if constexpr (Traits::array) {
      // Fixed-size arrays become tuples and vectors become lists.
      return py::tuple(std::move(list));
    } else {
      return list;
    }
  } else if constexpr (Traits::optional) {
    // An empty optional becomes None.
    return value ? to_python(*value, style, form, owner) : py::none();
  } else if constexpr (Traits::flat_map) {
    py::dict dict;
    for (const auto& [key, entry] : value) {
      dict[to_python(key, style, form, owner)] = to_python(entry, style, form, owner);
    }
    return dict;
  } else if constexpr (Traits::box) {
    return to_python(*value, style, form, owner);
  } else if constexpr (Traits::variant) {
    return std::visit([&](const auto& alternative) { return to_python(alternative, style, form, owner); }, value);
  } else if constexpr (std::is_same_v<V, dat::physics::BspNode>) {
    // BspNode is checked before the general record branch, because it is a record too but needs
    // its own dict form. The object view keeps owner alive through reference_internal.
    if (form == Form::Object) return py::cast(&value, py::return_value_policy::reference_internal, owner);
    // A node as a dict: its kind, then its own members.
    return std::visit(
        [&](const auto& alternative) {
          py::dict dict;
          dict["type"] = bsp_node_kind(value);
          // The alternative's fields follow "type" in their table order.
          for (const auto& [key, entry] : record_dict(alternative)) dict[key] = entry;
          return py::object(std::move(dict));
        },
        value.value);
  } else if constexpr (IsRecord<V>) {
    // The view points into the parent's storage. reference_internal keeps the owner alive while
    // the view lives, so nothing is copied.
    if (form == Form::Object) return py::cast(&value, py::return_value_policy::reference_internal, owner);
    return record_dict(value);
  } else {
    static_assert(kAlwaysFalse<V>, "no Python form for this value");
  }
}

template <IsRecord T>
py::dict record_dict(const T& record) {
  py::dict dict;
  const auto add = [&](const auto& field) {
    // Dict values never hold views, so no owner is passed.
    dict[field.name] = to_python(field.get(record), field.style, Form::Dict, py::handle());
  };
  std::apply([&](const auto&... field) { (add(field), ...); }, Record<T>::fields);
  return dict;
}

// Repr text: short enough to read at a prompt. Long lists, maps and byte strings show
// their size; records nested more than two levels down show only their name.
template <class V>
void append_repr(std::string& out, const V& value, Style style, int depth);

template <IsRecord T>
void append_record_repr(std::string& out, const T& record, int depth) {
  out += Record<T>::name;
  // The top record is depth 0 and its fields are depth 1. For a Stab, its Frame prints fully, but
  // the Frame's origin at depth 2 shows as "Vector3(...)".
  if (depth >= 2) {
    out += "(...)";
    return;
  }
  out += '(';
  bool first = true;
  const auto add = [&](const auto& field) {
    if (!first) out += ", ";
    first = false;
    out += field.name;
    out += '=';
    append_repr(out, field.get(record), field.style, depth + 1);
  };
  std::apply([&](const auto&... field) { (add(field), ...); }, Record<T>::fields);
  out += ')';
}

template <class V>
void append_repr(std::string& out, const V& value, Style style, int depth) {
  using Traits = ContainerTraits<V>;
  if constexpr (std::is_same_v<V, bool>) {
    out += value ? "True" : "False";
  } else if constexpr (std::is_same_v<V, dat::surface_classify::SurfaceCategory>) {
    out += "Category.";
    out += dat::surface_classify::display_name(value);
  } else if constexpr (std::is_integral_v<V>) {
    if (style == Style::Hex) {
      // Padded to twice the type's byte size, e.g. uint32_t 255 gives "0x000000FF".
      fmt::format_to(std::back_inserter(out), "0x{:0{}X}", value, sizeof(V) * 2);
    } else {
      fmt::format_to(std::back_inserter(out), "{}", value);
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    // Every float, double included, is printed at float precision.
    audit::append_f32(out, static_cast<float>(value));
  } else if constexpr (std::is_same_v<V, std::string>) {
    // fmt's debug form: quoted, with escapes.
    fmt::format_to(std::back_inserter(out), "{:?}", value);
  } else if constexpr (std::is_same_v<V, std::array<char, 4>>) {
    out += '\'';
    out.append(value.data(), value.size());
    out += '\'';
  } else if constexpr (Traits::array || Traits::vector) {
    constexpr bool kBytes = std::is_same_v<typename V::value_type, std::uint8_t>;
    if (kBytes && style == Style::Bytes) {
      fmt::format_to(std::back_inserter(out), "<{} bytes>", value.size());
      return;
    }
    constexpr bool kScalars = std::is_arithmetic_v<typename V::value_type> || ContainerTraits<typename V::value_type>::optional;
    // Lists of scalars or optionals print up to 8 items, and lists of records up to 2 while depth
    // is below 2, else none. E.g. three vertices print as "[3 items]". Elements keep the list's
    // depth.
    const std::size_t most = kScalars ? 8 : (depth < 2 ? 2 : 0);
    if (value.size() > most) {
      fmt::format_to(std::back_inserter(out), "[{} items]", value.size());
      return;
    }
    out += Traits::array ? '(' : '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out += ", ";
      append_repr(out, value[i], style, depth);
    }
    out += Traits::array ? ')' : ']';
  } else if constexpr (Traits::optional) {
    if (value) {
      append_repr(out, *value, style, depth);
    } else {
      out += "None";
    }
  } else if constexpr (Traits::flat_map) {
    // Maps show only their entry count, e.g. "{5 entries}", however small.
    fmt::format_to(std::back_inserter(out), "{{{} entries}}", value.size());
  } else if constexpr (Traits::box) {
    append_repr(out, *value, style, depth);
  } else if constexpr (Traits::variant) {
    std::visit([&](const auto& alternative) { append_repr(out, alternative, style, depth); }, value);
  } else if constexpr (std::is_same_v<V, dat::physics::BspNode>) {
    append_repr(out, value.value, style, depth);
  } else if constexpr (IsRecord<V>) {
    append_record_repr(out, value, depth);
  } else {
    static_assert(kAlwaysFalse<V>, "no repr for this value");
  }
}

template <IsRecord T>
std::string record_repr(const T& record) {
  std::string out;
  // Starts at depth 0, so even a BspNode prints as its own record with a value field.
  append_record_repr(out, record, 0);
  return out;
}

}  // namespace quillfen::python
