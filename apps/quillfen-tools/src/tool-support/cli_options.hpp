// The options several programs share, added to a CLI11 command line the same way
// everywhere: --jobs (worker threads) and --landblocks (a list of keys and ranges, whose
// help each program words for what it does with them).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tool-support/cli_support.hpp"
#include "tool-support/landblock_list.hpp"

namespace quillfen::tool {

class JobsOption {
 public:
  void add_to(CLI::App& app) {
    app.add_option("--jobs", text_, "Worker threads (default: the number of cores)")
        ->type_name("N")
        ->capture_default_str();
  }
  // The thread count, or the text of the usage error.
  std::expected<std::uint32_t, std::string> value() const { return parse_jobs(text_); }

 private:
  std::string text_ = std::to_string(default_jobs());
};

class LandblocksOption {
 public:
  void add_to(CLI::App& app, std::string description) {
    option_ = app.add_option("--landblocks", text_, std::move(description))->type_name("LIST");
  }
  bool given() const { return option_ != nullptr && option_->count() > 0; }
  // The keys ascending (none when the option was not given), or the text of the usage error.
  std::expected<std::optional<std::vector<std::uint16_t>>, std::string> value() const {
    if (!given()) return std::nullopt;
    auto keys = parse_landblock_list(text_);
    if (!keys) return std::unexpected(std::move(keys).error());
    return std::move(*keys);
  }

 private:
  std::string text_;
  CLI::Option* option_ = nullptr;
};

}  // namespace quillfen::tool
