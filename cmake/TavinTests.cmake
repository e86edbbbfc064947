# Test suites: every folder below a test root that holds "*_test.cpp" files
# becomes one GoogleTest executable, named after its path
# (sdk/tests/tavin/util/bus -> tavin_util_bus_tests), whose tests CTest
# discovers before running them. A folder with a "main.cpp" brings its own
# main; the others use gmock's. Every suite is compiled with
# TAVIN_TEST_COMPILE_OPTIONS.
include(GoogleTest)
find_program(TAVIN_QMLTESTRUNNER qmltestrunner PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin REQUIRED)

# The suites CI also runs under the sanitizers carry the label "concurrency".
# Tests find the source and build trees through the compile definitions of
# tavin_test_support (an environment holding a list would split the
# discovered tests' property list and lose the label).
file(STRINGS ${CMAKE_SOURCE_DIR}/tests/concurrency_suites.txt TAVIN_CONCURRENCY_SUITES REGEX "^[a-z]")

# Test code is compiled lighter than the SDK, the benchmarks and the
# program, which keep the build type's flags: -O1 and line tables only
# (-g1: backtraces keep files and lines, the debugger loses locals). Debug
# builds, the sanitizer presets among them, keep theirs.
set(TAVIN_TEST_COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1;-g1>")

function(tavin_add_test_tree root prefix)
  file(GLOB_RECURSE test_files CONFIGURE_DEPENDS ${root}/*_test.cpp)
  set(dirs)
  foreach(f IN LISTS test_files)
    get_filename_component(d ${f} DIRECTORY)
    list(APPEND dirs ${d})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d IN LISTS dirs)
    file(RELATIVE_PATH rel ${root} ${d})
    string(REPLACE "/" "_" name "${rel}")
    if(name STREQUAL "")
      set(target ${prefix}_tests)
    else()
      set(target ${prefix}_${name}_tests)
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${d}/*_test.cpp ${d}/*_fixture.cpp)
    if(EXISTS ${d}/main.cpp)
      list(APPEND srcs ${d}/main.cpp)
      set(main_lib GTest::gmock)
    else()
      set(main_lib GTest::gmock_main)
    endif()
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE tavin_sdk tavin_test_support ${main_lib} GTest::gtest)
    target_compile_options(${target} PRIVATE ${TAVIN_TEST_COMPILE_OPTIONS})
    set(label unlabelled)
    if(target IN_LIST TAVIN_CONCURRENCY_SUITES)
      set(label concurrency)
    endif()
    # Suites of the user interface, video and projection folders, and those
    # of the program's window, may hold QObjects and need a display: moc
    # runs on them, and each test (and the listing of the tests) runs with
    # an Xvfb server of its own.
    if(d MATCHES "/tavin/(gui|ext/qt|ext0/qt|prj)(/|$)" OR d MATCHES "/integration/qelvane_window$")
      set_target_properties(${target} PROPERTIES
        AUTOMOC ON
        CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/with-display.sh)
      target_link_libraries(${target} PRIVATE Qt5::Test)
    endif()
    # Listing the tests runs the suite's main: under a sanitizer, with Qt,
    # GStreamer and an Xvfb server to start, that takes longer than the
    # default 5 s on a busy machine.
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS ${label})
  endforeach()
endfunction()

# A QML test directory run by qmltestrunner under its own Xvfb server;
# IMPORT_PATHS are added with -import, ENVIRONMENT (NAME=VALUE items) is
# the test's.
function(tavin_add_qml_test name dir)
  cmake_parse_arguments(arg "" "" "IMPORT_PATHS;ENVIRONMENT" ${ARGN})
  set(imports)
  foreach(path IN LISTS arg_IMPORT_PATHS)
    list(APPEND imports -import ${path})
  endforeach()
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tools/with-display.sh
                   ${TAVIN_QMLTESTRUNNER} -input ${dir} ${imports})
  set_tests_properties(${name} PROPERTIES LABELS unlabelled)
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
