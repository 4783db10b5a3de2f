/*
 * Turns the Python arguments of the whole-world calls into checked C++ values. Landblock keys
 * become a sorted vector of distinct 16-bit keys, jobs becomes a thread count, and a key vector
 * goes back out as a Python list of ints. Both argument readers go through int_value, so anything
 * that is not an int raises TypeError and any int out of range raises ValueError.
 */
#include "world_arguments.hpp"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "tool-support/cli_support.hpp"

namespace quillfen::python {
namespace {

// An int argument's value: TypeError for what is not an int, and an int beyond 64 bits
// stands for the largest, which every range check here refuses.
long long int_value(py::handle value, const char* what) {
  if (!py::isinstance<py::int_>(value)) {
    throw py::type_error(fmt::format("{} must be an int, not {}", what, py::repr(value).cast<std::string>()));
  }
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // Overflow saturates instead of wrapping. An argument of 2**70 becomes LLONG_MAX, which the
  // callers' range checks then reject with ValueError.
  if (overflow != 0) return overflow > 0 ? LLONG_MAX : LLONG_MIN;
  return result;
}

}  // namespace

std::vector<std::uint16_t> landblock_keys(const py::object& landblocks) {
  std::vector<std::uint16_t> keys;
  for (const py::handle item : landblocks) {
    const long long key = int_value(item, "landblock key");
    if (key < 0 || key > 0xFFFF) throw py::value_error(fmt::format("landblock key {} is not a 16-bit key", key));
    keys.push_back(static_cast<std::uint16_t>(key));
  }
  // Sorting before std::unique is what removes every duplicate, not just adjacent ones. For
  // example, [5, 3, 5] gives [3, 5].
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::size_t job_count(const py::object& jobs) {
  if (jobs.is_none()) return tool::default_jobs();
  const long long count = int_value(jobs, "jobs");
  if (count < 1 || count > tool::kMaxJobs) {
    throw py::value_error(fmt::format("jobs must be from 1 to {}, not {}", tool::kMaxJobs, count));
  }
  return static_cast<std::size_t>(count);
}

py::list key_list(const std::vector<std::uint16_t>& keys) {
  py::list list(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) list[i] = py::int_(keys[i]);
  return list;
}

}  // namespace quillfen::python
