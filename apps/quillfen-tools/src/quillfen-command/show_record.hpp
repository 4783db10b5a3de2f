// The record `quillfen show` prints: found by id in the portal DAT, then the cell DAT (or
// the one --dat names), typed by the id conventions or --as, read and decoded.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "quillfen/dat/any_record.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen-command/dat_choice.hpp"
#include "tool-support/output_guard.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

// Where to look: the DATs still to be opened, so that a file found in the portal DAT never
// needs the cell DAT.
class RecordFinder {
 public:
  RecordFinder(tool::DatPaths paths, std::optional<DatChoice> only) : paths_(std::move(paths)), only_(only) {}

  // The DAT that holds `id`: the portal DAT first unless `only` says otherwise.
  std::expected<std::pair<dat::DatKind, const dat::DatDatabase*>, tool::RunError> find(std::uint32_t id);

 private:
  std::expected<const dat::DatDatabase*, tool::RunError> open(dat::DatKind kind);

  tool::DatPaths paths_;
  std::optional<DatChoice> only_;
  std::optional<dat::DatDatabase> portal_;
  std::optional<dat::DatDatabase> cell_;
};

// Reads file `id` of `database` and decodes it as `as`, or as its type by the id
// conventions. Errors: a type the conventions do not name without `as`, a file that
// cannot be read, a record that cannot be decoded (with the library's cause and frames).
std::expected<dat::AnyRecord, tool::RunError> read_record(std::uint32_t id, dat::DatKind kind,
                                                          const dat::DatDatabase& database,
                                                          std::optional<dat::RecordKind> as);

}  // namespace quillfen::cmd
