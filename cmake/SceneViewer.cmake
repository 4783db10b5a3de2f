# The world report's 3D view: scene-viewer/viewer.js and three.js bundled by esbuild
# into one classic script, js/scene_viewer.js, embedded in the program beside the report's
# other files (report_viewer_assets()); and so too the Costs view's treemap layout,
# scene-viewer/treemap_layout.js with d3-hierarchy, as js/treemap_layout.js. three.js and esbuild come from npm, pinned by
# scene-viewer/package-lock.json and installed with `npm ci` into the build tree;
# nothing of them is kept in the repository. Without Node or npm (or with
# QUILLFEN_SCENE_VIEWER=OFF) the stand-in scene-viewer/unavailable.js is embedded
# instead (and treemap_unavailable.js for the layout), so every program still builds and
# the report says the view and the treemap are not in it.
#
#   quillfen_scene_viewer(TARGET_SOURCES_VAR)  sets the variable to the generated source.
option(QUILLFEN_SCENE_VIEWER "Bundle the world report's 3D view (needs node and npm)" ON)

function(quillfen_scene_viewer out_var)
  set(source_dir ${CMAKE_CURRENT_SOURCE_DIR}/scene-viewer)
  set(npm_dir ${CMAKE_CURRENT_BINARY_DIR}/scene-viewer-npm)
  set(bundle_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/viewer)
  set(bundle ${bundle_dir}/js/scene_viewer.js)
  set(treemap_bundle ${bundle_dir}/js/treemap_layout.js)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated/report_viewer_assets.cpp)

  find_program(QUILLFEN_NODE_PROGRAM node)
  find_program(QUILLFEN_NPM_PROGRAM npm)
  if(QUILLFEN_SCENE_VIEWER AND QUILLFEN_NODE_PROGRAM AND QUILLFEN_NPM_PROGRAM)
    message(STATUS "World report 3D view: bundled with esbuild from npm")
    add_custom_command(
      OUTPUT ${npm_dir}/node_modules/.package-lock.json
      COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/package.json ${source_dir}/package-lock.json ${npm_dir}
      COMMAND ${CMAKE_COMMAND} -E chdir ${npm_dir}
              ${QUILLFEN_NPM_PROGRAM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
      DEPENDS ${source_dir}/package.json ${source_dir}/package-lock.json
      COMMENT "Installing three.js and esbuild for the report's 3D view (npm ci)"
      VERBATIM)
    add_custom_command(
      OUTPUT ${bundle}
      # Beside its node_modules, where esbuild finds the packages it imports.
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/viewer.js ${npm_dir}/viewer.js
      COMMAND ${QUILLFEN_NODE_PROGRAM} ${npm_dir}/node_modules/esbuild/bin/esbuild ${npm_dir}/viewer.js
              --bundle --format=iife --minify --target=es2020 --log-level=warning --outfile=${bundle}
      DEPENDS ${source_dir}/viewer.js ${npm_dir}/node_modules/.package-lock.json
      COMMENT "Bundling the report's 3D view (esbuild)"
      VERBATIM)
    add_custom_command(
      OUTPUT ${treemap_bundle}
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/treemap_layout.js ${npm_dir}/treemap_layout.js
      COMMAND ${QUILLFEN_NODE_PROGRAM} ${npm_dir}/node_modules/esbuild/bin/esbuild ${npm_dir}/treemap_layout.js
              --bundle --format=iife --minify --target=es2020 --log-level=warning --outfile=${treemap_bundle}
      DEPENDS ${source_dir}/treemap_layout.js ${npm_dir}/node_modules/.package-lock.json
      COMMENT "Bundling the report's treemap layout (esbuild)"
      VERBATIM)
  else()
    message(STATUS "World report 3D view: not in this build (no node and npm, or QUILLFEN_SCENE_VIEWER=OFF)")
    add_custom_command(
      OUTPUT ${bundle}
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/unavailable.js ${bundle}
      DEPENDS ${source_dir}/unavailable.js
      COMMENT "The report's 3D view is not in this build"
      VERBATIM)
    add_custom_command(
      OUTPUT ${treemap_bundle}
      COMMAND ${CMAKE_COMMAND} -E copy ${source_dir}/treemap_unavailable.js ${treemap_bundle}
      DEPENDS ${source_dir}/treemap_unavailable.js
      COMMENT "The report's treemap is not in this build"
      VERBATIM)
  endif()

  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DBASE_DIR=${bundle_dir} "-DFILES=js/scene_viewer.js|js/treemap_layout.js"
            -DHEADER=world-audit/report/report_viewer_assets.hpp -DNAMESPACE=quillfen::world
            -DFUNCTION=report_viewer_assets -DOUTPUT=${generated} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    DEPENDS ${bundle} ${treemap_bundle} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
    COMMENT "Embedding the report's 3D view"
    VERBATIM)
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()
