// The one palette of the audit categories: the material map, the report's legend and the
// scenes painted by category all take their colours from here.
#pragma once

#include "quillfen/audit/category_counts.hpp"
#include "tool-support/rgb_image.hpp"

namespace quillfen::tool {

// The fixed colour of each category, in sRGB.
Rgb category_colour(audit::SurfaceCategory category);

}  // namespace quillfen::tool
