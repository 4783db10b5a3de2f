// The world the report shows. Without a check it is the audit's own; after a check, the
// surfaces no landblock reaches that decode are merged in, in id order and used by no
// landblock, so that the gallery can show them behind its filter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "world-audit/audit_names.hpp"
#include "tool-support/thumbnail_store.hpp"

namespace quillfen::world {

class ReportWorld {
 public:
  // The audit's world as it is, with its thumbnails.
  ReportWorld(const WorldAudit& world, tool::ThumbnailStore& thumbnails);
  // A copy of `world` with the decoded surfaces of `unreached` (ascending by id, used by
  // no landblock, none of them in `world`) merged in; both stores' thumbnails move to the
  // merged world's own store.
  ReportWorld(const WorldAudit& world, tool::ThumbnailStore& thumbnails, const WorldAudit& unreached,
              tool::ThumbnailStore& unreached_thumbnails);

  ReportWorld(const ReportWorld&) = delete;
  ReportWorld& operator=(const ReportWorld&) = delete;

  const WorldAudit& world() const { return merged_ ? *merged_ : *world_; }
  tool::ThumbnailStore& thumbnails() { return merged_ ? *merged_thumbnails_ : *thumbnails_; }
  // The positions in world().surfaces of the surfaces merged in, ascending.
  std::span<const std::uint32_t> unreached() const { return unreached_; }

 private:
  const WorldAudit* world_;
  tool::ThumbnailStore* thumbnails_;
  std::optional<WorldAudit> merged_;
  std::optional<tool::ThumbnailStore> merged_thumbnails_;
  std::vector<std::uint32_t> unreached_;
};

}  // namespace quillfen::world
