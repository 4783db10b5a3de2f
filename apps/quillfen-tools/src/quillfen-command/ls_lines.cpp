// The listing's lines, built with plain appends: a full cell DAT lists nearly a million of
// them, so each costs a few dozen nanoseconds and no formatting call.
#include "quillfen-command/ls_lines.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace quillfen::cmd {
namespace {

constexpr std::string_view kCompressed = "compressed";

// Ten characters are enough because the largest uint32 value, 4294967295, has ten digits, so
// to_chars always fits.
void append_decimal(std::string& out, std::uint32_t value) {
  std::array<char, 10> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// Counts digits by repeated division, for example 4096 gives 4 and 0 gives 1.
std::size_t decimal_width(std::uint32_t value) {
  std::size_t width = 1;
  while (value >= 10) {
    value /= 10;
    ++width;
  }
  return width;
}

// "0x" and eight upper-case hexadecimal digits.
void append_id(std::string& out, std::uint32_t id) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::array<char, 10> text{'0', 'x'};
  // i = 0 takes bits 28 to 31, so the most significant nibble comes first; 0x08000100 prints as
  // "0x08000100".
  for (std::size_t i = 0; i < 8; ++i) text[2 + i] = kHex[(id >> (28 - 4 * i)) & 0xF];
  out.append(text.data(), text.size());
}

// Nothing is added when the text is already as wide as the column, so text that is too wide spills
// over rather than being cut.
void pad(std::string& out, std::size_t width, std::size_t used) {
  if (used < width) out.append(width - used, ' ');
}

void append_right(std::string& out, std::uint32_t value, std::size_t width) {
  pad(out, width, decimal_width(value));
  append_decimal(out, value);
}

}  // namespace

// Widths only ever grow; they start at the header labels' widths so that a header never overflows
// its column.
void ColumnWidths::fit(std::string_view type_name, const dat::DatFileEntry& entry) {
  type = std::max(type, type_name.size());
  size = std::max(size, decimal_width(entry.size));
  version = std::max(version, decimal_width(entry.version));
  timestamp = std::max(timestamp, decimal_width(entry.timestamp));
}

void append_json_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry, std::string_view type_name) {
  out += dat == dat::DatKind::Portal ? R"({"dat":"portal","id":")" : R"({"dat":"cell","id":")";
  append_id(out, entry.id);
  out += R"(","type":")";
  out += type_name;  // type names need no escaping
  out += R"(","size":)";
  append_decimal(out, entry.size);
  // "compressed" is written as a JSON boolean, not as the word used by the other styles.
  out += entry.is_compressed() ? R"(,"compressed":true,"version":)" : R"(,"compressed":false,"version":)";
  append_decimal(out, entry.version);
  out += R"(,"timestamp":)";
  append_decimal(out, entry.timestamp);
  out += "}\n";
}

void append_tab_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry, std::string_view type_name) {
  out += dat::dat_name(dat);
  out += '\t';
  append_id(out, entry.id);
  out += '\t';
  out += type_name;
  out += '\t';
  append_decimal(out, entry.size);
  out += '\t';
  // When the file is not compressed the field stays empty, so every tab line keeps exactly seven
  // fields.
  if (entry.is_compressed()) out += kCompressed;
  out += '\t';
  append_decimal(out, entry.version);
  out += '\t';
  append_decimal(out, entry.timestamp);
  out += '\n';
}

void append_column_line(std::string& out, dat::DatKind dat, const dat::DatFileEntry& entry,
                        std::string_view type_name, const ColumnWidths& widths) {
  const std::string_view name = dat::dat_name(dat);
  out += name;
  // The DAT column is fixed at six characters, the length of "portal".
  pad(out, 6, name.size());
  out += "  ";
  append_id(out, entry.id);
  out += "  ";
  out += type_name;
  pad(out, widths.type, type_name.size());
  out += "  ";
  append_right(out, entry.size, widths.size);
  out += "  ";
  // Ten spaces match the width of "compressed", keeping the later columns aligned.
  out += entry.is_compressed() ? kCompressed : std::string_view("          ");
  out += "  ";
  append_right(out, entry.version, widths.version);
  out += "  ";
  append_right(out, entry.timestamp, widths.timestamp);
  out += '\n';
}

void append_column_header(std::string& out, const ColumnWidths& widths) {
  // ID and COMPRESSED are fixed at ten characters ("0x" plus eight digits, and "compressed"). The
  // other labels are padded with the same widths the lines use.
  out += fmt::format("{:<6}  {:<10}  {:<{}}  {:>{}}  {:<10}  {:>{}}  {:>{}}\n", "DAT", "ID", "TYPE", widths.type,
                     "SIZE", widths.size, "COMPRESSED", "VERSION", widths.version, "TIMESTAMP", widths.timestamp);
}

}  // namespace quillfen::cmd
