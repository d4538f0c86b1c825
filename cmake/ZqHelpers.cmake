# Shared build helpers. Every source folder globs its own sources so that folders
# can grow without touching each other's build files.

set(ZQ_ROOT ${CMAKE_SOURCE_DIR})

# The build's bitness: 64 in the main tree, 32 in the x86 twin tree
# (cmake/i386-linux-gnu.cmake). The two modules carry it in their names;
# platform/Bitness.h gives it to the sources.
math(EXPR ZQ_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
set(ZQ_DDI_MODULE_BASE ZQUnivDDI)
set(ZQ_PNG_MODULE_BASE ZQUmrPng)
set(ZQ_DDI_MODULE ${ZQ_DDI_MODULE_BASE}${ZQ_BITS})
set(ZQ_PNG_MODULE ${ZQ_PNG_MODULE_BASE}${ZQ_BITS})

# What the x86 twin tree leaves out, as folders below the top: the port
# monitor, its UI and the server live in the 64-bit spooler's world only, and
# benchmarks measure the x64 build (ZQ_X64_ONLY); the UI pages are linked into
# both twins' driver modules, so the twin tree builds them too (ZQ_NOT_IN_TWINS
# is empty; scripts/check-records-m32.sh still holds record headers to 32-bit
# layouts). Of the test folders the twin tree builds only
# ZQ_TWIN_TESTS: the record and print-path tests of the twins' subsystems and
# the fixtures they share. The platform layer's and the driver services' own
# test programs stay x64 only: with them a cold twin tree cost about 19 minutes
# on two cores, without them about 14 (the CI run's budget); their record
# headers still meet the 32-bit compiler in the libraries the twins link.
set(ZQ_X64_ONLY portmon portui tools/zqserver bench)
set(ZQ_NOT_IN_TWINS)
set(ZQ_TWIN_TESTS settings stamp datamgr ddi pngout rendercore x86 fixtures)

# The x86 twin tree the x64 tree's cross-bitness tests compare with (empty:
# those tests are not built).
set(ZQ_TWIN_BUILD_DIR "" CACHE PATH "The x86 twin tree (build32/) for the cross-bitness tests")

# How this machine starts an i386 program: nothing when the kernel runs it,
# else the emulator (cmake/ZqI386Emulator.cmake decides). Both trees know it:
# the 32-bit one for its own programs, the 64-bit one for the cross-bitness
# tests that run the twin tree's programs.
include(ZqI386Emulator)

# zq_add_folder(DIR)
#   add_subdirectory, unless this is the twin tree and DIR is not for it.
function(zq_add_folder dir)
  get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH rel ${ZQ_ROOT} ${abs})
  if(ZQ_BITS EQUAL 32 AND (rel IN_LIST ZQ_X64_ONLY OR rel IN_LIST ZQ_NOT_IN_TWINS))
    return()
  endif()
  if(ZQ_BITS EQUAL 32 AND rel MATCHES "^tests/([^/]+)$" AND NOT CMAKE_MATCH_1 IN_LIST ZQ_TWIN_TESTS)
    return()
  endif()
  add_subdirectory(${abs})
endfunction()

# zq_folder_library(NAME [DEPS target...])
#   A static library of every *.cpp in the calling folder (not subfolders).
function(zq_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ZQ_ROOT})
    target_link_libraries(${name} PUBLIC zqplatform ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZQ_ROOT})
    target_link_libraries(${name} INTERFACE zqplatform ${ARG_DEPS})
  endif()
endfunction()

# zq_deliverable(NAME OUTPUT_NAME out SOURCES src... DEPS target... EXPORTS symbol... [CXX_EXPORTS pattern...])
#   A shared library loaded by dlopen. A version script exports exactly the named
#   C symbols (and the C++ names matching CXX_EXPORTS, e.g. "Zqcp::*"): hidden
#   visibility alone still lets template instantiations of library headers out.
function(zq_deliverable name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;DEPS;EXPORTS;CXX_EXPORTS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME}
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  if(NOT ARG_EXPORTS)
    message(FATAL_ERROR "zq_deliverable(${name}) names no EXPORTS")
  endif()
  set(map "{\n  global:\n")
  foreach(sym ${ARG_EXPORTS})
    string(APPEND map "    ${sym};\n")
  endforeach()
  if(ARG_CXX_EXPORTS)
    string(APPEND map "    extern \"C++\" {\n")
    foreach(pattern ${ARG_CXX_EXPORTS})
      string(APPEND map "      ${pattern};\n")
    endforeach()
    string(APPEND map "    };\n")
  endif()
  string(APPEND map "  local: *;\n};\n")
  set(map_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(WRITE ${map_file} "${map}")
  target_link_options(${name} PRIVATE -Wl,--version-script=${map_file})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map_file})
endfunction()

# zq_standin_module(NAME SOURCE src LACKING name DEFINE macro)
#   A stand-in of an outside module, loaded by dlopen from build/lib, and a
#   second build of it (LACKING) compiled with DEFINE, which leaves out the
#   export whose absence the callers must survive.
function(zq_standin_module name)
  cmake_parse_arguments(ARG "" "SOURCE;LACKING;DEFINE" "" ${ARGN})
  foreach(t ${name} ${ARG_LACKING})
    add_library(${t} SHARED ${ARG_SOURCE})
    set_target_properties(${t} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
    target_link_libraries(${t} PRIVATE zqplatform)
    target_link_options(${t} PRIVATE -Wl,--no-undefined)
  endforeach()
  target_compile_definitions(${ARG_LACKING} PRIVATE ${ARG_DEFINE})
  set_target_properties(${ARG_LACKING} PROPERTIES ZQ_TESTS_ONLY ON)
endfunction()

# The test programs' own sources are optimised lightly (-Og) in every
# optimised tree, whatever its build type: what they test is the libraries,
# built -O2 as shipped; -Og keeps the warnings that need data-flow analysis and
# takes about 60% of the time -O2 takes to compile them (-O1 about two thirds).
# One level for all build types, so that a test source warns alike in each
# (at -O2 GCC 12 reports bounds it cannot prove in inlined test fixtures).
set(ZQ_TEST_OPTIMISATION $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)

# In the fuzz tree the test programs' own code (and their support libraries)
# is compiled plain and unoptimised: the sanitizers are there for the
# libraries under test, which that tree builds instrumented; instrumenting and
# optimising the tests' own sources made them about seven times dearer to
# compile, the largest part of the run's cost.
if(ZQ_FUZZ)
  set(ZQ_TEST_OPTIMISATION -O0 -fno-sanitize=address,undefined,fuzzer-no-link)
endif()

# The test programs and their helpers start every local variable of theirs
# filled with a fixed pattern (0xFE bytes for GCC, 0xAA for clang): a test
# that compares or prints memory it never wrote then fails the same way on
# every host and every run, instead of passing on whatever the stack held.
set(ZQ_TEST_CHECKS -ftrivial-auto-var-init=pattern)

# The programs of this tree that are not shipped (zqspool, zqserver) are
# compiled -O1 in an optimised tree: their work is calling the libraries and
# the rendering stand-ins, which stay -O2; -O1 takes about four fifths of the
# time -O2 takes to compile them, and the demo builds them.
set(ZQ_TOOL_OPTIMISATION $<$<CONFIG:Release>:-O1>)

# zq_test_folder(NAME LIBS target...)
#   One GoogleTest program of every *.cpp in the calling folder. Programs under
#   helpers/ (one .cpp or .c each) are built beside it; tests find them through
#   ZQ_TEST_HELPER_DIR. Fixtures live in tests/data (ZQ_TEST_DATA_DIR).
function(zq_test_folder name)
  if(ZQ_FUZZ AND NOT name IN_LIST ZQ_SANITIZED_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helpers/*.cpp)
  set(helper_dir ${CMAKE_CURRENT_BINARY_DIR}/helpers)
  foreach(h ${helpers})
    get_filename_component(hn ${h} NAME_WE)
    add_executable(${name}_${hn} ${h})
    set_target_properties(${name}_${hn} PROPERTIES OUTPUT_NAME ${hn} RUNTIME_OUTPUT_DIRECTORY ${helper_dir})
    target_link_libraries(${name}_${hn} PRIVATE zqtestsupport ${ARG_LIBS})
    target_compile_options(${name}_${hn} PRIVATE ${ZQ_TEST_OPTIMISATION} ${ZQ_TEST_CHECKS})
    list(APPEND helper_targets ${name}_${hn})
  endforeach()
  # Programs written in C stand for outside callers: they link nothing of the
  # project and load what they use with dlopen.
  file(GLOB c_helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/helpers/*.c)
  foreach(h ${c_helpers})
    get_filename_component(hn ${h} NAME_WE)
    add_executable(${name}_${hn} ${h})
    set_target_properties(${name}_${hn} PROPERTIES OUTPUT_NAME ${hn} RUNTIME_OUTPUT_DIRECTORY ${helper_dir}
                                                   C_STANDARD 11 C_STANDARD_REQUIRED ON)
    target_include_directories(${name}_${hn} PRIVATE ${ZQ_ROOT})
    target_link_libraries(${name}_${hn} PRIVATE ${CMAKE_DL_LIBS})
    target_compile_options(${name}_${hn} PRIVATE ${ZQ_TEST_OPTIMISATION} ${ZQ_TEST_CHECKS})
    list(APPEND helper_targets ${name}_${hn})
  endforeach()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE zqtestsupport ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_options(test_${name} PRIVATE ${ZQ_TEST_OPTIMISATION} ${ZQ_TEST_CHECKS})
  if(TARGET zqtestpch)
    # The shared precompiled header (tests/CMakeLists.txt). GCC's
    # -fpch-preprocess lets ccache find it when it preprocesses a source.
    target_precompile_headers(test_${name} REUSE_FROM zqtestpch)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(test_${name} PRIVATE -fpch-preprocess)
    endif()
  endif()
  target_compile_definitions(test_${name} PRIVATE
    ZQ_TEST_HELPER_DIR="${helper_dir}"
    ZQ_TEST_DATA_DIR="${ZQ_ROOT}/tests/data"
    ZQ_SAMPLE_DRIVER_DIR="${ZQ_ROOT}/samples/driver"
    ZQ_BUILD_LIB_DIR="${CMAKE_BINARY_DIR}/lib"
    ZQ_DDI_MODULE_NAME="${ZQ_DDI_MODULE}" ZQ_DDI_MODULE_FILE="lib${ZQ_DDI_MODULE}.so"
    ZQ_PNG_MODULE_NAME="${ZQ_PNG_MODULE}" ZQ_PNG_MODULE_FILE="lib${ZQ_PNG_MODULE}.so")
  if(helper_targets)
    add_dependencies(test_${name} ${helper_targets})
  endif()
  if(ZQ_BITS EQUAL 32 OR ZQ_FUZZ)
    # Under the emulator every process start is dear: the twin tree runs each
    # test program once, all of its tests in that one process (ctest puts the
    # emulator in front), where the x64 tree gives every test a process. So
    # does the fuzz tree, whose sanitizers make every start dear too.
    add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()

# The test programs the fuzz tree also builds and the test command runs once
# there, linked with the libraries it builds for its targets, instrumented
# (AddressSanitizer and UndefinedBehaviorSanitizer): those of the subsystems
# that parse and convert outside data.
set(ZQ_SANITIZED_TESTS datamgr settings pngout printticket stamp)

# zq_sanitizer_links()
#   In the fuzz tree, lets the shared modules leave the sanitizers' runtime
#   unresolved: it lives in the program that loads them (clang links it into
#   programs only), so `-Wl,--no-undefined` cannot hold there. Called once,
#   after every folder has made its targets.
function(zq_sanitizer_links)
  set(dirs ${ZQ_ROOT})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(options ${t} LINK_OPTIONS)
      if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$" AND options)
        list(REMOVE_ITEM options -Wl,--no-undefined)
        set_target_properties(${t} PROPERTIES LINK_OPTIONS "${options}")
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()

# zq_fuzz_target(NAME SOURCE LIBS target...)
function(zq_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# zq_benchmark(NAME SOURCE LIBS target...)
function(zq_benchmark name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE ZQ_TEST_DATA_DIR="${ZQ_ROOT}/tests/data"
                             ZQ_SAMPLE_DRIVER_DIR="${ZQ_ROOT}/samples/driver"
                             ZQ_BUILD_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
endfunction()

# zq_add_demo_target(NAME FOLDER target...)
#   A target that builds the named targets (those this tree has) and every
#   module and program made in FOLDER and its subfolders, but those marked
#   ZQ_TESTS_ONLY (a second build of a stand-in that leaves out an export or a
#   behaviour, for the tests of how callers survive it).
function(zq_add_demo_target name folder)
  add_custom_target(${name})
  set(dirs ${ZQ_ROOT}/${folder})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(tests_only ${t} ZQ_TESTS_ONLY)
      if(type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$" AND NOT tests_only)
        add_dependencies(${name} ${t})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  foreach(t ${ARGN})
    if(TARGET ${t})
      add_dependencies(${name} ${t})
    endif()
  endforeach()
endfunction()
