# The Python module's build settings. It is built for one interpreter, Debian's
# /usr/bin/python3 by default (whose numpy and pybind11 the packages install): another
# python3 that comes first on PATH is never picked up. QUILLFEN_PYTHON defaults to ON where
# that interpreter's headers and pybind11 are found, in the project's own builds.
#
# A sanitized extension cannot be loaded into the unsanitized interpreter (the sanitizer
# runtimes must come first in the process), so the sanitizer and fuzz builds leave the
# module out; the release build builds and tests it.

set(QUILLFEN_PYTHON_EXECUTABLE "/usr/bin/python3" CACHE FILEPATH
    "The Python interpreter the quillfen module is built for and tested with")

set(_quillfen_python_possible OFF)
if(PROJECT_IS_TOP_LEVEL AND QUILLFEN_BUILD_TOOLS AND NOT QUILLFEN_SANITIZE AND NOT QUILLFEN_BUILD_FUZZERS)
  set(_quillfen_python_possible ON)
endif()

set(_quillfen_python_found OFF)
if(_quillfen_python_possible OR QUILLFEN_PYTHON)
  # FindPython and pybind11's own search both honour these spellings of the interpreter.
  set(Python_EXECUTABLE ${QUILLFEN_PYTHON_EXECUTABLE})
  set(PYTHON_EXECUTABLE ${QUILLFEN_PYTHON_EXECUTABLE})
  find_package(Python 3.9 QUIET COMPONENTS Interpreter Development.Module)
  if(Python_FOUND)
    find_package(pybind11 2.10 CONFIG QUIET)
  endif()
  if(Python_FOUND AND pybind11_FOUND)
    set(_quillfen_python_found ON)
  endif()
endif()

set(_quillfen_python_default OFF)
if(_quillfen_python_possible AND _quillfen_python_found)
  set(_quillfen_python_default ON)
endif()
option(QUILLFEN_PYTHON "Build the quillfen Python module (python/) and its tests" ${_quillfen_python_default})

if(QUILLFEN_PYTHON)
  if(QUILLFEN_SANITIZE OR QUILLFEN_BUILD_FUZZERS)
    message(FATAL_ERROR "QUILLFEN_PYTHON cannot be built with the sanitizers: an instrumented extension does not "
                        "load into an uninstrumented interpreter; build it in the release preset")
  endif()
  if(NOT QUILLFEN_BUILD_TOOLS)
    message(FATAL_ERROR "QUILLFEN_PYTHON needs QUILLFEN_BUILD_TOOLS (it runs the world audit on the tools' executor)")
  endif()
  if(NOT _quillfen_python_found)
    message(FATAL_ERROR "QUILLFEN_PYTHON needs ${QUILLFEN_PYTHON_EXECUTABLE} with its headers and pybind11 "
                        "(Debian: python3-dev python3-pybind11 pybind11-dev)")
  endif()
  message(STATUS "quillfen Python module for ${Python_EXECUTABLE} (Python ${Python_VERSION}, pybind11 ${pybind11_VERSION})")
  # The extension is a shared object that links the static libraries, so their code must be
  # position-independent. Without semantic interposition the compiler still inlines across
  # their functions as it does in the programs.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(quillfen_options INTERFACE -fno-semantic-interposition)
endif()
