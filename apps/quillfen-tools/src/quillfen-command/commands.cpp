// The table of subcommands: each lives in its own files and is listed here once.
#include <vector>

#include "quillfen-command/check_command.hpp"
#include "quillfen-command/diff_command.hpp"
#include "quillfen-command/dispatch.hpp"
#include "quillfen-command/export_command.hpp"
#include "quillfen-command/ls_command.hpp"
#include "quillfen-command/show_command.hpp"
#include "quillfen-command/size_command.hpp"

namespace quillfen::cmd {

std::span<const Command> commands() {
  static const std::vector<Command> table = {
      // Each subcommand's entry, in the order `quillfen help` lists them.
      ls_command(),
      show_command(),
      export_command(),
      check_command(),
      diff_command(),
      size_command(),
  };
  return table;
}

}  // namespace quillfen::cmd
