# Build information of the SDK: branch, revision and build time, written at
# build time into a generated header below ${CMAKE_BINARY_DIR}/gen/sdk.
#
# tavin_add_build_info(<target>)
# The header is rewritten only when the branch or the revision changed (or
# it is missing), so a rebuild of the same revision recompiles nothing; the
# build time is then the time of the first build of that revision.
function(tavin_add_build_info target)
  set(out ${CMAKE_BINARY_DIR}/gen/sdk/tavin/util/app/build_info_values.h)
  add_custom_target(${target}_build_info ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${out}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateBuildInfo.cmake
    BYPRODUCTS ${out}
    COMMENT "Build information"
    VERBATIM)
  add_dependencies(${target} ${target}_build_info)
endfunction()
