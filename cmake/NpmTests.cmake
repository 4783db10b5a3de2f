# The npm packages of a test folder (tests/browser, tests/gltf): pinned by its
# package-lock.json and installed with `npm ci` into the build tree by a test of their own,
# which the folder's tests require as a fixture. Finds node and npm (QUILLFEN_NODE,
# QUILLFEN_NPM) and sets npm_dir, where the packages go, in the caller's scope.
#   quillfen_npm_packages(TEST_NAME FIXTURE LABEL)
function(quillfen_npm_packages test_name fixture label)
  find_program(QUILLFEN_NODE node REQUIRED)
  find_program(QUILLFEN_NPM npm REQUIRED)
  set(packages_dir ${CMAKE_CURRENT_BINARY_DIR}/npm)
  configure_file(package.json ${packages_dir}/package.json COPYONLY)
  configure_file(package-lock.json ${packages_dir}/package-lock.json COPYONLY)
  add_test(NAME ${test_name}
    COMMAND ${QUILLFEN_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${packages_dir})
  set_tests_properties(${test_name} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 600 LABELS ${label})
  set(npm_dir ${packages_dir} PARENT_SCOPE)
endfunction()
