// What `quillfen ls` lists: the chosen DATs, the ids and ranges asked for, the types.
#pragma once

#include <bitset>
#include <span>
#include <vector>

#include "quillfen/dat/database.hpp"
#include "quillfen/audit/file_types.hpp"
#include "quillfen/dat/record_kind.hpp"
#include "quillfen-command/dat_choice.hpp"
#include "tool-support/id_list.hpp"

namespace quillfen::cmd {

using audit::kKnownTypes;
using audit::kTypeSlots;
using audit::type_slot;
using audit::type_slot_name;
using audit::type_slot_of_name;

struct LsSelection {
  std::vector<tool::IdRange> ranges;  // merged (tool::merge_id_ranges); empty: every file
  std::bitset<kTypeSlots> types;      // the types asked for; none set: every type
};

// Calls each(dat, entry, slot) for every selected file of `index`, ascending by id.
template <class Each>
void for_each_selected(dat::DatKind dat, const dat::FileIndex& index, const LsSelection& selection, Each&& each) {
  const bool every_type = selection.types.none();
  const auto visit = [&](std::span<const dat::DatFileEntry> entries) {
    for (const dat::DatFileEntry& entry : entries) {
      const std::size_t slot = type_slot(dat, entry.id);
      if (every_type || selection.types.test(slot)) each(dat, entry, slot);
    }
  };
  if (selection.ranges.empty()) {
    visit(index.entries());
    return;
  }
  for (const tool::IdRange& range : selection.ranges) visit(index.range(range.first, range.last));
}

}  // namespace quillfen::cmd
