# Build options: sanitizers, ccache, warnings.

option(TAVIN_BUILD_TESTS "Build the test suites" ON)
option(TAVIN_BUILD_BENCHMARKS "Build the benchmark executables" ON)
set(TAVIN_SANITIZE "" CACHE STRING
    "Sanitizers to build with: empty, 'address,undefined' or 'thread'")
# Builds the fuzz targets against libFuzzer (clang only); without it they are
# plain programs that replay their corpora.
option(TAVIN_FUZZ "Build the fuzz targets with libFuzzer (clang)" OFF)

# ccache keyed on paths relative to the source root, so that a fresh clone
# in another folder reuses the cache of an earlier build.
find_program(TAVIN_CCACHE ccache)
if(TAVIN_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${TAVIN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(TAVIN_SANITIZE)
  add_compile_options(-fsanitize=${TAVIN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TAVIN_SANITIZE})
endif()

if(TAVIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVIN_FUZZ needs clang (use the preset 'fuzz')")
  endif()
  # Coverage for the fuzzer in every library; a finding of UBSan ends the
  # run like one of ASan.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-recover=all)
endif()

# A developer build may also load extensions from its own tree
# (<build>/extensions) when "extensions-path" is not given. Off by default:
# a released program never looks into a path fixed at build time.
option(TAVIN_DEVELOPER_EXTENSIONS_DIR "Load extensions from the build tree when no path is given" OFF)
