// Finding, reading and decoding the record to show, with run errors that say which file
// of which DAT and why.
#include "quillfen-command/show_record.hpp"

#include <fmt/format.h>

#include <variant>

#include "tool-support/error_report.hpp"

namespace quillfen::cmd {
namespace {

// The common phrase in this file's error messages. The id is printed as 8 uppercase hex digits,
// e.g. "file 0x08000100 of the portal DAT".
std::string file_text(std::uint32_t id, dat::DatKind kind) {
  return fmt::format("file 0x{:08X} of the {} DAT", id, dat::dat_name(kind));
}

// The library's own account of a decode failure: the innermost cause (with the byte it
// names, for a decoder's rejection), then every context frame, innermost first.
std::vector<std::string> decode_causes(const common::ReadError& error) {
  // Only a CustomError cause carries a byte position, so other causes keep the library's message
  // unchanged.
  std::string cause = error.cause_message();
  if (const auto* custom = std::get_if<common::CustomError>(&error.cause())) {
    cause += fmt::format(" at byte {}", custom->position);
  }
  std::vector<std::string> causes{std::move(cause)};
  for (const common::ContextFrame& frame : error.frames()) causes.push_back(frame.text);
  return causes;
}

}  // namespace

// Opens each DAT lazily and caches it in its own optional. A failed open leaves the slot empty, so
// a later call tries again. A successful open is never replaced, so returned pointers stay valid
// for the finder's lifetime.
std::expected<const dat::DatDatabase*, tool::RunError> RecordFinder::open(dat::DatKind kind) {
  // A reference to the member itself, so emplace stores the opened DAT in the finder rather than
  // in a local.
  std::optional<dat::DatDatabase>& slot = kind == dat::DatKind::Portal ? portal_ : cell_;
  if (!slot) {
    auto opened = dat::DatDatabase::open(kind == dat::DatKind::Portal ? paths_.portal_dat : paths_.cell_dat);
    if (!opened) return std::unexpected(tool::to_run_error(opened.error()));
    slot.emplace(std::move(*opened));
  }
  return &*slot;
}

std::expected<std::pair<dat::DatKind, const dat::DatDatabase*>, tool::RunError> RecordFinder::find(std::uint32_t id) {
  std::vector<dat::DatKind> order;
  // The portal DAT is always searched before the cell DAT. A --dat choice only removes DATs from
  // this list; it never reorders them.
  if (!only_ || includes_portal(*only_)) order.push_back(dat::DatKind::Portal);
  if (!only_ || includes_cell(*only_)) order.push_back(dat::DatKind::Cell);
  for (const dat::DatKind kind : order) {
    auto database = open(kind);
    // A DAT that fails to open ends the search with that error, even if a later DAT might hold the
    // id.
    if (!database) return std::unexpected(database.error());
    // Only the file index is consulted here; the file's bytes are read later by read_record.
    if ((*database)->files().contains(id)) return std::pair{kind, *database};
  }
  return std::unexpected(tool::RunError{
      only_ ? fmt::format("no file 0x{:08X} in the {} DAT", id, dat::dat_name(order.front()))
            : fmt::format("no file 0x{:08X} in the portal DAT or the cell DAT", id),
      {}});
}

std::expected<dat::AnyRecord, tool::RunError> read_record(std::uint32_t id, dat::DatKind kind,
                                                          const dat::DatDatabase& database,
                                                          std::optional<dat::RecordKind> as) {
  // --as overrides the conventional type outright. Without it, an id that the conventions leave
  // Unknown is refused with a hint to name the type.
  const dat::RecordKind record_kind = as ? *as : dat::record_kind(kind, id);
  if (record_kind == dat::RecordKind::Unknown) {
    return std::unexpected(tool::RunError{
        fmt::format("{} is of no known type ({}); name the type to decode it as with --as TYPE", file_text(id, kind),
                    dat::record_type_name(kind, id)),
        {}});
  }
  const auto bytes = database.get_file(id);
  if (!bytes) {
    // The library's message is moved to the front of the causes and replaced by one naming the
    // file and DAT. The report then reads "cannot read file … of the … DAT", followed by the
    // library's message and its own causes.
    tool::RunError error = tool::to_run_error(bytes.error());
    error.causes.insert(error.causes.begin(), error.message);
    error.message = fmt::format("cannot read {}", file_text(id, kind));
    return std::unexpected(std::move(error));
  }
  // The bytes are decoded as record_kind even when --as names a type other than the one the id
  // conventions give.
  auto record = dat::unpack_any(record_kind, *bytes);
  if (!record) {
    return std::unexpected(tool::RunError{
        fmt::format("cannot decode {} as {}", file_text(id, kind), dat::record_kind_name(record_kind)),
        decode_causes(record.error())});
  }
  return std::move(*record);
}

}  // namespace quillfen::cmd
