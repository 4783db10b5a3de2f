// What `quillfen export` writes: the surfaces (listed, reached by landblocks, or every
// Surface record) and the textures, each an id to export or to report as refused.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillfen/audit/executor.hpp"
#include "quillfen/dat/database.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "tool-support/id_list.hpp"
#include "tool-support/run_error.hpp"

namespace quillfen::cmd {

// How the surfaces are chosen; the reached surfaces of every landblock by default, none
// when models or scenes are exported and no surface option asks for them.
struct SurfaceChoice {
  enum class Kind : std::uint8_t { Reached, Landblocks, Listed, All, None };
  Kind kind = Kind::Reached;
  std::vector<std::uint16_t> landblocks;  // Landblocks
  std::vector<tool::IdRange> listed;      // Listed
};

// The textures: none, listed, or every Texture record.
struct TextureChoice {
  enum class Kind : std::uint8_t { None, Listed, All };
  Kind kind = Kind::None;
  std::vector<tool::IdRange> listed;
};

// One id to export, or, when `refused` is set, the reason it is not one to export.
struct ExportItem {
  std::uint32_t id = 0;
  std::optional<std::string> refused;

  bool operator==(const ExportItem&) const = default;
};

// The items of a list: each single id whether the DAT holds it or not, a range's files of
// the type wanted. Ids of another type by the id conventions are refused with
// "0x06000001 is a Texture, not a Surface". Ascending, without repeats.
std::vector<ExportItem> listed_items(std::span<const tool::IdRange> listed, const dat::FileIndex& portal,
                                     dat::RecordKind wanted);

// Every file of the portal DAT of that kind, ascending.
std::vector<ExportItem> every_item(const dat::FileIndex& portal, dat::RecordKind wanted);

// The surfaces that the landblocks `keys` (ascending) reach, as the world audit discovers
// them, ascending. When a DAT's work budget refused a lookup on more than one thread,
// discovery is redone on one thread, so the result never depends on timing.
std::expected<std::vector<ExportItem>, tool::RunError> reached_items(std::span<const std::uint16_t> keys,
                                                                     dat::DatDatabase& portal, dat::DatDatabase& cell,
                                                                     audit::Executor& executor);

}  // namespace quillfen::cmd
