// The command line of `quillfen`: subcommands, help in its three forms, the version, and
// the usage errors.
#include "quillfen-command/dispatch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillfen-command/subcommand_cli.hpp"

namespace quillfen::cmd {
namespace {

// A subcommand with one flag, which runs to the exit status 7 when given --seven.
std::variant<Run, CliExit> parse_probe(std::span<const std::string> args) {
  const auto app = subcommand_app("probe", "Probes.");
  DatOptions dats;
  // Registering the shared DAT options is why probe's own help mentions --portal-dat.
  dats.add_to(*app);
  bool seven = false;
  app->add_flag("--seven", seven, "Exit with 7");
  // parse_subcommand returns a CliExit when parsing stops early, for --help or a usage error;
  // otherwise seven now holds the parsed flag. The "[OPTIONS]" string is the usage suffix that the
  // last test expects in the error text.
  if (auto exit = parse_subcommand(*app, args, "[OPTIONS]")) return *exit;
  // The lambda captures seven by copy, so the returned Run still works after app and the local are
  // gone.
  return [seven] { return seven ? 7 : 0; };
}

const Command kTable[] = {{"probe", "Probes the world", parse_probe}};

std::variant<Run, CliExit> parse(std::vector<std::string> args) { return parse_command_line(args, kTable); }

// If the parse yields a Run, this records a failure and returns a default CliExit, so the caller's
// checks still run instead of std::get throwing.
CliExit exit_of(std::vector<std::string> args) {
  auto parsed = parse(std::move(args));
  EXPECT_TRUE(std::holds_alternative<CliExit>(parsed));
  return std::holds_alternative<CliExit>(parsed) ? std::get<CliExit>(parsed) : CliExit{};
}

TEST(DispatchTest, RunsTheNamedSubcommandWithTheRestOfTheArguments) {
  auto parsed = parse({"probe", "--seven"});
  ASSERT_TRUE(std::holds_alternative<cmd::Run>(parsed));
  EXPECT_EQ(std::get<cmd::Run>(parsed)(), 7);
}

TEST(DispatchTest, HelpListsEverySubcommandWithItsSummary) {
  // All three spellings must give the same listing.
  for (const auto& args : {std::vector<std::string>{"help"}, {"--help"}, {"-h"}}) {
    const CliExit exit = exit_of(args);
    EXPECT_EQ(exit.status, 0);
    EXPECT_NE(exit.out_text.find("  probe  Probes the world\n"), std::string::npos) << exit.out_text;
    // "help" gets one more space than "probe" so both summaries start in the same column.
    EXPECT_NE(exit.out_text.find("  help   Show the commands"), std::string::npos) << exit.out_text;
    EXPECT_EQ(exit.err_text, "");
  }
}

TEST(DispatchTest, HelpOfACommandIsItsOwnHelpEitherWay) {
  const CliExit via_help = exit_of({"help", "probe"});
  const CliExit via_flag = exit_of({"probe", "--help"});
  EXPECT_EQ(via_help.status, 0);
  // The help text must be identical whether asked through the help command or through the
  // subcommand's own flag.
  EXPECT_EQ(via_help.out_text, via_flag.out_text);
  EXPECT_NE(via_help.out_text.find("quillfen probe"), std::string::npos) << via_help.out_text;
  EXPECT_NE(via_help.out_text.find("--portal-dat"), std::string::npos) << via_help.out_text;
}

TEST(DispatchTest, VersionNamesTheProgram) {
  const CliExit exit = exit_of({"--version"});
  EXPECT_EQ(exit.status, 0);
  EXPECT_TRUE(exit.out_text.starts_with("quillfen ")) << exit.out_text;
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class DispatchUsageError : public ::testing::TestWithParam<UsageCase> {};

// A usage error writes nothing to stdout, exits with status 2, and puts the reason after "error: "
// on stderr.
TEST_P(DispatchUsageError, EndsWithStatusTwoAndSaysWhy) {
  const CliExit exit = exit_of(GetParam().args);
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(exit.out_text, "");
  EXPECT_TRUE(exit.err_text.starts_with(std::string("error: ") + GetParam().message)) << exit.err_text;
}

// An option placed before the command is refused by the dispatcher even though probe accepts it.
// "--eight" after probe is refused by the subcommand's parser, in that parser's wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatchUsageError,
    ::testing::Values(UsageCase{"NoCommand", {}, "no command given"},
                      UsageCase{"UnknownCommand", {"frobnicate"}, "no such command 'frobnicate'"},
                      UsageCase{"HelpOfUnknown", {"help", "frobnicate"}, "no such command 'frobnicate'"},
                      UsageCase{"HelpOfTwo", {"help", "probe", "probe"}, "help takes one command"},
                      UsageCase{"OptionFirst", {"--seven", "probe"}, "unknown option '--seven'"},
                      UsageCase{"SubcommandOption", {"probe", "--eight"}, "The following argument"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DispatchTest, ASubcommandUsageErrorPointsAtItsOwnHelp) {
  const CliExit exit = exit_of({"probe", "--eight"});
  // The subcommand's usage line appears on its own line inside the error text.
  EXPECT_NE(exit.err_text.find("\nUsage: quillfen probe [OPTIONS]\n"), std::string::npos) << exit.err_text;
}

}  // namespace
}  // namespace quillfen::cmd
