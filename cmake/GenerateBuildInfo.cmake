# Script mode: cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> -P GenerateBuildInfo.cmake
# Writes the branch, the revision and the build time (seconds since
# 1970-01-01 00:00:00 UTC, never before 2000) as C++ constants.

set(branch "unknown")
set(revision "0000000000000000000000000000000000000000")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE git_branch
                  RESULT_VARIABLE branch_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(branch_result EQUAL 0 AND NOT git_branch STREQUAL "")
    set(branch "${git_branch}")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE git_revision
                  RESULT_VARIABLE revision_result OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(TOLOWER "${git_revision}" git_revision)
  if(revision_result EQUAL 0 AND git_revision MATCHES "^[0-9a-f]+$")
    string(LENGTH "${git_revision}" revision_length)
    if(revision_length EQUAL 40)
      set(revision "${git_revision}")
    endif()
  endif()
endif()
string(REPLACE "\\" "\\\\" branch "${branch}")
string(REPLACE "\"" "\\\"" branch "${branch}")

set(key "// key: ${branch} ${revision}")
if(EXISTS ${OUTPUT})
  file(STRINGS ${OUTPUT} old_key REGEX "^// key: ")
  if(old_key STREQUAL key)
    return()
  endif()
endif()

string(TIMESTAMP seconds "%s" UTC)
# 2000-01-01 00:00:00 UTC: the version numbers count years from 2000.
if(seconds LESS 946684800)
  set(seconds 946684800)
endif()

file(WRITE ${OUTPUT}.tmp "#pragma once
// Generated at build time by cmake/GenerateBuildInfo.cmake; do not edit.
${key}

namespace tavin::util::app::generated {

inline constexpr const char* branch = \"${branch}\";
inline constexpr const char* revision = \"${revision}\";
inline constexpr long long build_seconds = ${seconds}LL;

} // namespace tavin::util::app::generated
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
