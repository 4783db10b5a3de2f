# Read by cpack before it packages: refuses a tree that was not configured for the package.
if(NOT CPACK_QUILLFEN_DEBIAN_PACKAGE)
  message(FATAL_ERROR "This build is not configured for the Debian package: configure it with "
                      "-DQUILLFEN_DEBIAN_PACKAGE=ON, or run scripts/build-package.sh")
endif()
