// The streamed document: pieces to the sink, long arrays written apart and joined.
#include "quillfen/audit/json_stream.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quillfen::audit {
namespace {

// A run is written by one task: about this much weight (ids or entries) of text, tens
// of kilobytes; a batch is this many runs a thread.
constexpr std::size_t kRunWeight = 4096;
constexpr std::size_t kRunsPerThread = 16;

}  // namespace

JsonStream::JsonStream(const TextSink& sink) : sink_(sink), json_(kPieceBytes + 4096) {}

bool JsonStream::flush_if_full() {
  if (json_.text().size() < kPieceBytes) return true;
  return sink_(json_.drain());
}

bool JsonStream::write_elements(std::size_t count, std::size_t depth,
                                const std::function<std::size_t(std::size_t)>& weight,
                                const std::function<void(JsonWriter&, std::size_t)>& write, Executor& executor) {
  // Runs as [first, end) ranges of elements.
  std::vector<std::size_t> starts;
  std::size_t in_run = kRunWeight;
  for (std::size_t i = 0; i < count; ++i) {
    if (in_run >= kRunWeight) {
      starts.push_back(i);
      in_run = 0;
    }
    in_run += weight(i) + 1;
  }
  starts.push_back(count);
  const std::size_t runs = starts.size() - 1;
  const std::size_t batch = std::max<std::size_t>(1, executor.concurrency() * kRunsPerThread);
  std::vector<std::string> texts;
  for (std::size_t first = 0; first < runs; first += batch) {
    const std::size_t last = std::min(runs, first + batch);
    texts.assign(last - first, std::string());
    executor.for_each(last - first, [&](std::size_t r) {
      JsonWriter run = JsonWriter::embedded_at(depth);
      for (std::size_t i = starts[first + r]; i < starts[first + r + 1]; ++i) write(run, i);
      texts[r] = run.take();
    });
    for (std::string& text : texts) {
      json_.raw_value(text);
      text = {};
      if (!flush_if_full()) return false;
    }
  }
  return true;
}

bool JsonStream::finish(std::string_view tail) {
  std::string rest = json_.drain();
  rest += tail;
  return sink_(std::move(rest));
}

std::string collect_text(const std::function<bool(const TextSink&)>& write) {
  std::string text;
  write([&text](std::string&& piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace quillfen::audit
