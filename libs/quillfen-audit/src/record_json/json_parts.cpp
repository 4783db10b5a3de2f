// The shared pieces of the record JSON: ids, geometry, bulk summaries, base64.
#include "record_json/json_parts.hpp"

#include <fmt/format.h>


namespace quillfen::audit::record_json {

// Writes the id as a quoted, zero-padded, eight-digit uppercase hex string. For example, 0x1A2B
// becomes "0x00001A2B", quotes included. The text is already a complete JSON string, so it goes
// through raw_value.
void id_value(JsonWriter& json, std::uint32_t id) {
  // Eleven characters that need no escaping.
  char text[13];
  const auto end = fmt::format_to(text, "\"0x{:08X}\"", id);
  // fmt::format_to writes no terminator, so the length comes from the returned end pointer and not
  // from the buffer.
  json.raw_value(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// An absent id becomes JSON null. A present one is written like any other id.
void optional_id_value(JsonWriter& json, const std::optional<std::uint32_t>& id) {
  if (id) {
    id_value(json, *id);
  } else {
    json.null_value();
  }
}

// An empty span gives an empty one-line array.
void id_list(JsonWriter& json, std::span<const std::uint32_t> ids) {
  json.begin_inline_array();
  for (const std::uint32_t id : ids) id_value(json, id);
  json.end_array();
}

// Keys are always x, y, z in that order. The quaternion below puts w first.
void vector3(JsonWriter& json, const Vector3& value) {
  json.begin_object();
  json.key("x");
  json.float_value(value.x);
  json.key("y");
  json.float_value(value.y);
  json.key("z");
  json.float_value(value.z);
  json.end_object();
}

void quaternion(JsonWriter& json, const Quaternion& value) {
  json.begin_object();
  json.key("w");
  json.float_value(value.w);
  json.key("x");
  json.float_value(value.x);
  json.key("y");
  json.float_value(value.y);
  json.key("z");
  json.float_value(value.z);
  json.end_object();
}

void plane(JsonWriter& json, const Plane& value) {
  json.begin_object();
  json.key("normal");
  vector3(json, value.normal);
  json.key("d");
  json.float_value(value.d);
  json.end_object();
}

void sphere(JsonWriter& json, const Sphere& value) {
  json.begin_object();
  json.key("center");
  vector3(json, value.center);
  json.key("radius");
  json.float_value(value.radius);
  json.end_object();
}

void optional_sphere(JsonWriter& json, const std::optional<Sphere>& value) {
  if (value) {
    sphere(json, *value);
  } else {
    json.null_value();
  }
}

void frame(JsonWriter& json, const dat::graphics::Frame& value) {
  json.begin_object();
  json.key("origin");
  vector3(json, value.origin);
  json.key("orientation");
  quaternion(json, value.orientation);
  json.end_object();
}

// count and bytes may differ for records whose items are larger than a byte. byte_data passes the
// byte length for both.
void bulk_summary(JsonWriter& json, std::uint64_t count, std::uint64_t bytes) {
  json.begin_object();
  json.key("count");
  json.uint_value(count);
  json.key("bytes");
  json.uint_value(bytes);
  json.end_object();
}

void base64_value(JsonWriter& json, std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Two quotes plus four characters for each group of three bytes, counting a partial group as
  // whole. For example, 5 bytes reserve 2 + (7 / 3) * 4 = 10.
  text.reserve(2 + (bytes.size() + 2) / 3 * 4);
  text += '"';
  std::size_t i = 0;
  // Each full group packs three bytes into 24 bits and splits them into four 6-bit alphabet
  // indices.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += kAlphabet[(group >> 6) & 0x3F];
    text += kAlphabet[group & 0x3F];
  }
  // A tail of one or two bytes is padded with zeros and '='. For example, the single byte 0xFF
  // gives group 0xFF0000, indices 63 and 48, and so "/w==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  text += '"';
  json.raw_value(text);
}

// With options.full the bytes are written whole as base64. Otherwise only their summary is
// written, with the byte length as both count and bytes.
void byte_data(JsonWriter& json, std::span<const std::uint8_t> bytes, const RecordJsonOptions& options) {
  if (options.full) {
    base64_value(json, bytes);
  } else {
    bulk_summary(json, bytes.size(), bytes.size());
  }
}

}  // namespace quillfen::audit::record_json
