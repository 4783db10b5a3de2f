// The 3D view's bundle (js/scene_viewer.js: three.js and the viewer in one classic script),
// built at build time from apps/quillfen-tools/scene-viewer/ with esbuild, or the stand-in that says the
// view is not in this build when Node is missing; see cmake/SceneViewer.cmake.
#pragma once

#include <span>

#include "tool-support/embedded_file.hpp"

namespace quillfen::world {

using tool::EmbeddedFile;

std::span<const EmbeddedFile> report_viewer_assets();

}  // namespace quillfen::world
