// The streamed document: its pieces join to the text one writer would hold, elements
// written apart and out of order join to the same bytes, and a sink that refuses stops it.
#include "quillfen/audit/json_stream.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quillfen::audit {
namespace {

// Runs the calls last to first and claims many threads: the join must not depend on
// the order the runs were written in.
class BackwardsExecutor final : public Executor {
 public:
  void for_each(std::size_t count, const std::function<void(std::size_t)>& body) override {
    for (std::size_t i = count; i > 0; --i) body(i - 1);
  }
  std::size_t concurrency() const override { return 3; }
};

// Element i: an object with a long list, heavier for larger i.
void write_element(JsonWriter& json, std::size_t i) {
  json.begin_object();
  json.key("index");
  json.uint_value(i);
  json.key("values");
  json.begin_array();
  for (std::size_t v = 0; v < i % 300; ++v) json.string_value(std::string(40, static_cast<char>('a' + v % 26)));
  json.end_array();
  json.end_object();
}

// The document written by one writer, element by element.
std::string written_in_order(std::size_t count) {
  JsonWriter json;
  json.begin_object();
  json.key("items");
  json.begin_array();
  for (std::size_t i = 0; i < count; ++i) write_element(json, i);
  json.end_array();
  json.end_object();
  return json.take() + "\n";
}

struct Streamed {
  std::vector<std::string> pieces;
  bool result = false;
};

Streamed written_streamed(std::size_t count, Executor& executor, std::size_t accepted_pieces = SIZE_MAX) {
  Streamed out;
  const TextSink sink = [&](std::string&& piece) {
    out.pieces.push_back(std::move(piece));
    return out.pieces.size() < accepted_pieces;
  };
  JsonStream stream(sink);
  JsonWriter& json = stream.json();
  json.begin_object();
  json.key("items");
  json.begin_array();
  constexpr std::size_t kDepth = 2;
  const bool elements = stream.write_elements(
      count, kDepth, [](std::size_t i) { return i % 300; }, write_element, executor);
  if (!elements) return out;
  json.end_array();
  json.end_object();
  out.result = stream.finish();
  return out;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

TEST(JsonStreamTest, ParallelElementsJoinToTheWriterBytesInPieces) {
  // Enough text for several pieces and several batches of runs.
  constexpr std::size_t kCount = 2000;
  BackwardsExecutor backwards;
  const Streamed streamed = written_streamed(kCount, backwards);
  ASSERT_TRUE(streamed.result);
  const std::string expected = written_in_order(kCount);
  EXPECT_EQ(joined(streamed.pieces), expected);
  EXPECT_GT(streamed.pieces.size(), 2U);
  for (std::size_t i = 0; i + 1 < streamed.pieces.size(); ++i) {
    EXPECT_GE(streamed.pieces[i].size(), JsonStream::kPieceBytes);
  }
  EXPECT_TRUE(nlohmann::json::accept(expected));
}

TEST(JsonStreamTest, EmptyAndSingleElementArrays) {
  SerialExecutor serial;
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}}) {
    const Streamed streamed = written_streamed(count, serial);
    ASSERT_TRUE(streamed.result);
    EXPECT_EQ(joined(streamed.pieces), written_in_order(count));
  }
}

TEST(JsonStreamTest, RefusingSinkStopsTheWriting) {
  BackwardsExecutor backwards;
  const Streamed streamed = written_streamed(2000, backwards, 1);
  EXPECT_FALSE(streamed.result);
  EXPECT_EQ(streamed.pieces.size(), 1U);
}

TEST(JsonStreamTest, FinishAppendsTheTailAndCollectJoins) {
  const std::string text = collect_text([](const TextSink& sink) {
    JsonStream stream(sink);
    stream.json().begin_inline_array();
    stream.json().uint_value(1);
    stream.json().end_array();
    return stream.finish(";\n");
  });
  EXPECT_EQ(text, "[1];\n");
}

}  // namespace
}  // namespace quillfen::audit
