# The Debian package quillfen_<version>_<arch>.deb, made by CPack from what `cmake --install`
# installs, under /usr: the programs, their man pages and bash completion, the libraries
# with their headers, CMake package and pkg-config files, the Python module and the docs.
# The tree must be configured with QUILLFEN_DEBIAN_PACKAGE=ON (the data directory and the
# Python module's place differ); scripts/build-package.sh does that and builds it.
# Its dependencies are what dpkg-shlibdeps finds the programs and the module link, and
# the module's interpreter and numpy.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillfen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillfen developers")
set(CPACK_PACKAGE_CONTACT "The Quillfen developers <quillfen@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audits the DAT databases of a landblock-based game world")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quillfen reads, writes and audits the portal and cell DAT files of a\n"
  "landblock-based 3D game world: it decodes and classifies the surfaces of a\n"
  "landblock or of the whole world, writes JSON audits, maps and an HTML report,\n"
  "checks a world for broken records and compares two versions of one.\n"
  "\n"
  "This package holds the programs (surface-classify-audit, quillfen-world-audit,\n"
  "quillfen, quillfen-sample-world), the static libraries with their headers,\n"
  "CMake package and pkg-config files, and the quillfen module for Python 3.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/prerm)

set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(_quillfen_depends "")
if(QUILLFEN_PYTHON)
  math(EXPR _quillfen_python_next "${Python_VERSION_MINOR} + 1")
  set(_quillfen_depends "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), "
                        "python3 (<< ${Python_VERSION_MAJOR}.${_quillfen_python_next}), python3-numpy")
  string(REPLACE ";" "" _quillfen_depends "${_quillfen_depends}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_quillfen_depends}")
# The static libraries call {fmt}: the CMake package and `pkg-config quillfen-dat` need its
# development files to link a program of one's own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libfmt-dev, pkgconf")

# A tree not configured for the package would make one that looks for the DATs elsewhere.
set(CPACK_QUILLFEN_DEBIAN_PACKAGE ${QUILLFEN_DEBIAN_PACKAGE})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake)

# What Debian wants of every package's doc folder.
if(QUILLFEN_DEBIAN_PACKAGE)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  execute_process(COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
