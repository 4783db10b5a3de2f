// What the subcommand tests share: standard output captured in memory, and the arguments
// of a pair of DATs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quillfen::cmd::testing {

// What `write` puts on a stream, read back as text.
inline std::string captured(const std::function<void(std::FILE*)>& write) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  write(out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

inline std::vector<std::string> dat_args(const std::filesystem::path& portal, const std::filesystem::path& cell,
                                         std::vector<std::string> rest) {
  std::vector<std::string> args{"--portal-dat", portal.string(), "--cell-dat", cell.string()};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

}  // namespace quillfen::cmd::testing
