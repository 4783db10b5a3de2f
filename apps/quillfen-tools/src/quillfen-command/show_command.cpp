// The command line of `quillfen show` and its run: find the record, decode it, write its
// document (with the decode chain for a Surface and --resolve) to standard output.
#include "quillfen-command/show_command.hpp"

#include <fmt/format.h>

#include "quillfen-command/show_record.hpp"
#include "quillfen-command/show_resolve.hpp"
#include "quillfen-command/stream_writer.hpp"
#include "quillfen-command/subcommand_cli.hpp"
#include "tool-support/id_list.hpp"

namespace quillfen::cmd {
namespace {

// The same name is used to register the subcommand and to head its usage errors.
constexpr std::string_view kName = "show";
constexpr std::string_view kUsageArgs = "[OPTIONS] ID";

// Every validation failure after parsing goes through here, so it carries the same subcommand name
// and argument synopsis as a parse error does.
CliExit usage(std::string_view message) { return subcommand_usage_error(kName, kUsageArgs, message); }

}  // namespace

// The ID, --dat and --as values are captured as raw strings and checked only after the parser
// succeeds, so each error message can quote the option and the exact text given.
std::variant<ShowOptions, CliExit> parse_show(std::span<const std::string> args) {
  const auto app = subcommand_app(
      kName,
      "Decodes one record and prints it as a JSON document: \"file_id\", \"type\", then every field of the record "
      "under its own name. Looks in the portal DAT first, then the cell DAT.");
  DatOptions dat_options;
  dat_options.add_to(*app);
  std::string id;
  std::string dat;
  std::string as;
  ShowOptions options;
  app->add_option("ID", id, "The file's id in hexadecimal, e.g. 0x08000100")->type_name("")->required();
  app->add_option("--dat", dat, "Look only in this DAT: portal or cell")->type_name("DAT");
  app->add_option("--as", as,
                  "Decode the file as this record type instead of the type its id names: GfxObj, SetupModel, "
                  "Palette, SurfaceTexture, Texture, Surface, LandblockInfo or EnvCell")
      ->type_name("TYPE");
  app->add_flag("--full", options.json.full,
                "Show bulk data whole: pixel bytes as base64, vertex arrays, polygon lists and BSP trees in full "
                "(otherwise their count and byte length)");
  app->add_flag("--resolve", options.resolve,
                "For a Surface, also show its decode chain and what the audit measures of its image");
  // A returned exit means parsing ended without options to run (help or a parse error); otherwise
  // every variable bound above now holds its value.
  if (auto exit = parse_subcommand(*app, args, kUsageArgs)) return *exit;

  options.paths = dat_options.paths();
  const auto ids = tool::parse_id_list("ID", id);
  // parse_id_list accepts lists and ranges, but show takes exactly one id. A list of two ids, or a
  // range spanning more than one id, fails here with the same message as text that does not parse.
  if (!ids || ids->size() != 1 || !ids->front().single()) {
    return usage(fmt::format("ID: invalid value '{}': expected one id of 1 to 8 hexadecimal digits", id));
  }
  options.id = ids->front().first;
  // An empty string means --dat was not given, so `dat` stays absent and the finder searches both
  // DATs.
  if (!dat.empty()) {
    options.dat = parse_dat_choice(dat, false);
    if (!options.dat) return usage(fmt::format("--dat: invalid value '{}': expected portal or cell", dat));
  }
  // As with --dat, only a non-empty value is looked up; an absent `as` lets read_record use the
  // type the id conventions give.
  if (!as.empty()) {
    options.as = dat::record_kind_from_name(as);
    if (!options.as) {
      return usage(fmt::format(
          "--as: unknown type '{}': expected GfxObj, SetupModel, Palette, SurfaceTexture, Texture, Surface, "
          "LandblockInfo or EnvCell",
          as));
    }
  }
  return options;
}

// The whole document is built in memory before anything is printed, so an error leaves standard
// output untouched.
std::expected<std::string, tool::RunError> show_document(const ShowOptions& options) {
  RecordFinder finder(options.paths, options.dat);
  const auto found = finder.find(options.id);
  if (!found) return std::unexpected(found.error());
  // `database` points into the finder's cached DAT, so it stays valid only while `finder` lives,
  // which covers the write_resolved_member call below.
  const auto [kind, database] = *found;
  const auto record = read_record(options.id, kind, *database, options.as);
  if (!record) return std::unexpected(record.error());
  // The check uses the decoded record's kind, so a file decoded with --as Surface counts as a
  // Surface.
  const bool surface = dat::kind_of(*record) == dat::RecordKind::Surface;
  // --resolve needs both a Surface and the portal DAT. A Surface found in the cell DAT, or a
  // GfxObj found in the portal DAT, is rejected here before any JSON is written.
  if (options.resolve && (!surface || kind != dat::DatKind::Portal)) {
    return std::unexpected(tool::RunError{
        fmt::format("--resolve follows a Surface of the portal DAT; file 0x{:08X} of the {} DAT is a {}", options.id,
                    dat::dat_name(kind), dat::record_kind_name(dat::kind_of(*record))),
        {}});
  }
  audit::JsonWriter json;
  json.begin_object();
  audit::write_record_document_members(json, options.id, *record, options.json);
  // "resolved" follows the record's own members inside the same top-level object.
  if (options.resolve) write_resolved_member(json, options.id, *database);
  json.end_object();
  std::string text = json.take();
  text += '\n';
  return text;
}

// Parsing runs when the command is dispatched; the run writes the finished document through a
// StreamWriter, and finish() turns a failed write or flush into the run error that exit_status
// reports.
Command show_command() {
  return Command{kName, "Print one record as JSON", [](std::span<const std::string> args) -> std::variant<Run, CliExit> {
                   return tool::run_or_exit(parse_show(args), [](const ShowOptions& options) {
                     return exit_status([&]() -> std::expected<void, tool::RunError> {
                       auto document = show_document(options);
                       if (!document) return std::unexpected(document.error());
                       StreamWriter writer(stdout);
                       writer.append(*document);
                       return writer.finish();
                     }());
                   });
                 }};
}

}  // namespace quillfen::cmd
