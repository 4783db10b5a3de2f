// Lists of numbers as text of one character per 5 bits, for the pages that load millions
// of them: a JSON number costs a byte a digit and a comma, these about a byte and a half
// a list entry. A number is written in groups of 5 bits, lowest first, one character per
// group from kCompactDigits: the character's position is the group, plus 32 when more
// groups follow. An ascending list is written as its first number as it is, then each
// further one as its distance from the one before, less one. The pages' scripts read them
// back the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillfen::tool {

inline constexpr std::string_view kCompactDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_compact_number(std::string& out, std::uint32_t value);

// The characters append_compact_number writes for `value`.
std::size_t compact_number_length(std::uint32_t value);

// `values` (ascending, without repeats) as their first and then each distance less one.
void append_compact_ascending(std::string& out, std::span<const std::uint32_t> values);

}  // namespace quillfen::tool
