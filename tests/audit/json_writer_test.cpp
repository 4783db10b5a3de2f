// The JSON writer: the fixed layout, the string escapes and the U+FFFD repair of bytes
// that are not UTF-8, checked against exact texts and against a strict JSON parser.
#include "quillfen/audit/json_writer.hpp"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillfen::audit {
namespace {

// The result includes the surrounding quotes, which is why the tests wrap `expected` in quotes
// before comparing.
std::string json_quoted(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// The views come from `sv` literals, so inputs such as OtherControls keep their embedded zero
// bytes; a plain `const char*` would end at the first "\x00".
struct EscapeCase {
  const char* name;
  std::string_view input;
  std::string_view expected;  // without the surrounding quotes
};

class JsonStringTest : public ::testing::TestWithParam<EscapeCase> {};

// Checks both the exact bytes and, separately, that a strict parser accepts them, so even invalid
// input must yield valid JSON.
TEST_P(JsonStringTest, EscapesExactly) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(json_quoted(c.input), "\"" + std::string(c.expected) + "\"");
  // Whatever the input bytes, a strict parser accepts the result.
  EXPECT_TRUE(nlohmann::json::accept(json_quoted(c.input)));
}

using namespace std::string_view_literals;

// The three UTF-8 bytes of U+FFFD, joined to its neighbours by literal concatenation; a trailing
// `""sv` gives the joined literal its suffix.
#define FFFD "\xEF\xBF\xBD"

// Literals are split where the next character is a hex digit, as in "\xE2\x82" "A", because
// "\x82A" would read as a single escape. Per maximal subpart, "\xE0\x80\x80" gives three U+FFFD
// since E0 must be followed by A0..BF, while "x\xE2\x82" gives one because E2 82 is a valid but
// unfinished prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringTest,
    ::testing::Values(
        EscapeCase{"Empty", ""sv, ""sv}, EscapeCase{"Plain", "/data/client_portal.dat"sv, "/data/client_portal.dat"sv},
        EscapeCase{"QuoteAndBackslash", "a\"b\\c"sv, "a\\\"b\\\\c"sv},
        EscapeCase{"NamedControls", "\b\t\n\f\r"sv, "\\b\\t\\n\\f\\r"sv},
        EscapeCase{"OtherControls", "\x00\x01\x0b\x1f"sv, "\\u0000\\u0001\\u000b\\u001f"sv},
        EscapeCase{"DeleteStaysRaw", "\x7f"sv, "\x7f"sv}, EscapeCase{"Slash", "a/b"sv, "a/b"sv},
        // valid UTF-8 passes byte for byte, at the edges of each length
        EscapeCase{"TwoByte", "caf\xC3\xA9"sv, "caf\xC3\xA9"sv},
        EscapeCase{"ThreeByte", "\xE2\x82\xAC\xED\x9F\xBF\xEF\xBF\xBF"sv, "\xE2\x82\xAC\xED\x9F\xBF\xEF\xBF\xBF"sv},
        EscapeCase{"FourByte", "\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBF"sv, "\xF0\x9D\x84\x9E\xF4\x8F\xBF\xBF"sv},
        // each maximal invalid subsequence becomes one U+FFFD
        EscapeCase{"StrayContinuation", "a\x80z"sv, "a" FFFD "z"sv},
        EscapeCase{"OverlongTwoByte", "\xC0\xAF"sv, FFFD FFFD ""sv},
        EscapeCase{"OverlongThreeByte", "\xE0\x80\x80"sv, FFFD FFFD FFFD ""sv},
        EscapeCase{"Surrogate", "\xED\xA0\x80"sv, FFFD FFFD FFFD ""sv},
        EscapeCase{"AboveMaximum", "\xF4\x90\x80\x80"sv, FFFD FFFD FFFD FFFD ""sv},
        EscapeCase{"NeverValidBytes", "\xF5\xFE\xFF"sv, FFFD FFFD FFFD ""sv},
        EscapeCase{"TruncatedAtEnd", "x\xE2\x82"sv, "x" FFFD ""sv},
        EscapeCase{"TruncatedFourByteAtEnd", "\xF0\x9D\x84"sv, FFFD ""sv},
        EscapeCase{"TruncatedBeforeAscii", "\xE2\x82" "A"sv, FFFD "A"sv},
        EscapeCase{"TruncatedBeforeValid", "\xC3\xC3\xA9"sv, FFFD "\xC3\xA9"sv},
        EscapeCase{"InvalidThenQuote", "\xFF\""sv, FFFD "\\\""sv},
        // the mixed example of the Unicode standard's "maximal subpart" practice
        EscapeCase{"UnicodeExample", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d"sv,
                   "a" FFFD FFFD FFFD "b" FFFD "c" FFFD FFFD "d"sv}),
    [](const auto& test) { return std::string(test.param.name); });

#undef FFFD

// Encodes one code point as UTF-8; the caller keeps it at most 0x10FFFF and skips surrogates. For
// 0xE9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29 gives 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Any valid UTF-8 text, once quoted, must parse back to exactly the same bytes, so valid sequences
// pass through and escapes decode to what they replaced.
TEST(JsonStringPropertyTest, ValidUtf8ReadsBackUnchanged) {
  std::mt19937 random(7u);
  // Mostly short code points, so every encoded length and the controls come up often.
  std::uniform_int_distribution<std::uint32_t> limit_pick(0, 3);
  // A limit is picked first, each with chance 1/4, so a one-byte point comes up on at least a
  // quarter of draws instead of about 128 in 1.1 million.
  constexpr std::uint32_t kLimits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
  std::uniform_int_distribution<int> length(0, 16);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) {
      const std::uint32_t cp =
          std::uniform_int_distribution<std::uint32_t>(0, kLimits[limit_pick(random)])(random);
      // A skipped surrogate just drops that character, so the text can be shorter than the drawn
      // length.
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;  // surrogates are not characters
      append_utf8(text, cp);
    }
    const std::string json = json_quoted(text);
    ASSERT_EQ(nlohmann::json::parse(json).get<std::string>(), text) << json;
  }
}

// Random bytes, mostly invalid UTF-8, must still give text a strict parser accepts; PrintToString
// shows the failing bytes escaped.
TEST(JsonStringPropertyTest, AnyBytesGiveValidJson) {
  std::mt19937 random(11u);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 16);
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i) bytes += static_cast<char>(byte(random));
    const std::string json = json_quoted(bytes);
    ASSERT_TRUE(nlohmann::json::accept(json)) << ::testing::PrintToString(bytes);
  }
}

// An empty object or array closes on its own line, with no newline or indent inside.
TEST(JsonWriterTest, EmptyContainers) {
  JsonWriter object;
  object.begin_object();
  object.end_object();
  EXPECT_EQ(object.text(), "{}");

  JsonWriter array;
  array.begin_array();
  array.end_array();
  EXPECT_EQ(array.text(), "[]");
}

// Layout rules: two spaces of indent per level, `": "` after a key, a comma ending each line but
// the last, NaN written as null, and the extremes of uint64 and int64 in full.
TEST(JsonWriterTest, NestedLayout) {
  JsonWriter json;
  json.begin_object();
  json.key("count");
  json.uint_value(std::numeric_limits<std::uint64_t>::max());
  json.key("none");
  json.begin_object();
  json.end_object();
  json.key("list");
  json.begin_array();
  json.float_value(1.5f);
  json.float_value(std::numeric_limits<float>::quiet_NaN());
  json.begin_object();
  json.key("ok");
  json.bool_value(true);
  json.key("name");
  json.string_value("a\tb");
  json.end_object();
  json.begin_array();
  json.end_array();
  json.end_array();
  json.key("zero");
  json.uint_value(0);
  json.key("lowest");
  json.int_value(std::numeric_limits<std::int64_t>::min());
  json.end_object();

  const std::string expected =
      "{\n"
      "  \"count\": 18446744073709551615,\n"
      "  \"none\": {},\n"
      "  \"list\": [\n"
      "    1.5,\n"
      "    null,\n"
      "    {\n"
      "      \"ok\": true,\n"
      "      \"name\": \"a\\tb\"\n"
      "    },\n"
      "    []\n"
      "  ],\n"
      "  \"zero\": 0,\n"
      "  \"lowest\": -9223372036854775808\n"
      "}";
  EXPECT_EQ(json.text(), expected);
  // Parsing back confirms that uint64 max reads as an unsigned integer without loss and that the
  // tab escape decodes.
  const auto parsed = nlohmann::json::parse(json.text());
  EXPECT_EQ(parsed["count"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(parsed["list"][1].is_null());
  EXPECT_EQ(parsed["list"][2]["name"], "a\tb");
}

// Keys pass through the same string escaping as values.
TEST(JsonWriterTest, EscapesKeys) {
  JsonWriter json;
  json.begin_object();
  json.key("a\"b");
  json.bool_value(false);
  json.end_object();
  EXPECT_EQ(json.take(), "{\n  \"a\\\"b\": false\n}");
}

// Small records of a long list, one a line, with signed numbers.
TEST(JsonWriterTest, InlineObjectsStayOnTheirLine) {
  // Inline containers keep all their members on one line, separated by ", ", while the enclosing
  // array still puts each element on its own line.
  JsonWriter json;
  json.begin_array();
  // INT64_MIN is the one int64 whose magnitude does not fit in an int64, so it exercises the sign
  // path at its edge.
  for (const std::int64_t change : {std::int64_t{-12}, std::int64_t{0}, INT64_MIN}) {
    json.begin_inline_object();
    json.key("id");
    json.string_value("0x06000100");
    json.key("size_change");
    json.int_value(change);
    json.key("ids");
    json.begin_inline_array();
    json.uint_value(1);
    json.uint_value(2);
    json.end_array();
    json.end_object();
  }
  json.begin_inline_object();
  json.end_object();
  json.end_array();
  EXPECT_EQ(json.text(),
            "[\n"
            "  {\"id\": \"0x06000100\", \"size_change\": -12, \"ids\": [1, 2]},\n"
            "  {\"id\": \"0x06000100\", \"size_change\": 0, \"ids\": [1, 2]},\n"
            "  {\"id\": \"0x06000100\", \"size_change\": -9223372036854775808, \"ids\": [1, 2]},\n"
            "  {}\n"
            "]");
  EXPECT_TRUE(nlohmann::json::accept(json.text()));
}

// Text outside JSON gets the same repair, and nothing escaped.
TEST(ValidUtf8Test, RepairsAsTheJsonStringsDoAndEscapesNothing) {
  // Plain text, characters JSON would escape, a valid two-byte letter, a stray continuation, a
  // sequence above U+10FFFF, and a truncated sequence.
  const std::string_view inputs[] = {"plain", "a\"b\\c\n", "caf\xC3\xA9", "a\x80z", "\xF4\x90\x80\x80", "\xE2\x82"};
  for (const std::string_view input : inputs) {
    std::string repaired;
    append_valid_utf8(repaired, input);
    std::string quoted;
    append_json_string(quoted, repaired);
    std::string direct;
    append_json_string(direct, input);
    // Repairing first and then escaping must match escaping the raw input, so both paths replace
    // the same bytes with U+FFFD.
    EXPECT_EQ(quoted, direct) << input;  // nothing left for the JSON escaper to repair
  }
  std::string out = "x";
  // The repair appends after text already in `out` and leaves the quote and newline as they are;
  // only 0xFF is replaced.
  append_valid_utf8(out, "a\"\n\xFF");
  EXPECT_EQ(out, "xa\"\n\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillfen::audit
