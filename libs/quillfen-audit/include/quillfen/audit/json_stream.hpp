// A JSON document written as a stream: the writer's text goes to a sink in pieces of
// about a megabyte as it grows, so a document of tens of megabytes is never held whole,
// and long arrays can have their elements written on all threads and joined in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "quillfen/audit/executor.hpp"
#include "quillfen/audit/json_writer.hpp"

namespace quillfen::audit {

// Receives a document's text piece by piece, in order; false stops the writing.
using TextSink = std::function<bool(std::string&& piece)>;

class JsonStream {
 public:
  // The size of the pieces handed to the sink.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  // `sink` must outlive the stream.
  explicit JsonStream(const TextSink& sink);

  JsonWriter& json() { return json_; }

  // Hands what the writer holds to the sink once it has grown to a piece; false when
  // the sink stopped the writing.
  bool flush_if_full();

  // Writes `count` elements into the array the writer has open, element i by
  // write(writer, i) at `depth` levels into the document, on `executor` in runs of about
  // a few thousand of weight(i) each: the bytes are those of writing them in order.
  bool write_elements(std::size_t count, std::size_t depth, const std::function<std::size_t(std::size_t)>& weight,
                      const std::function<void(JsonWriter&, std::size_t)>& write, Executor& executor);

  // The document's end: the rest of the text followed by `tail`; what the sink returned.
  bool finish(std::string_view tail = "\n");

 private:
  const TextSink& sink_;
  JsonWriter json_;
};

// The whole text that `write` hands to its sink, for callers that want a string.
std::string collect_text(const std::function<bool(const TextSink&)>& write);

}  // namespace quillfen::audit
