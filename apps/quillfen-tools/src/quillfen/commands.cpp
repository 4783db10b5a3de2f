// The table of subcommands: each lives in its own files and is listed here once.
#include <vector>

#include "quillfen/diff_command.hpp"
#include "quillfen/dispatch.hpp"

namespace quillfen::cmd {

std::span<const Command> commands() {
  static const std::vector<Command> table = {
      // Each subcommand's entry, in the order `quillfen help` lists them.
      diff_command(),
  };
  return table;
}

}  // namespace quillfen::cmd
