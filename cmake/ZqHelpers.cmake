# Shared build helpers. Every source folder globs its own sources so that folders
# can grow without touching each other's build files.

set(ZQ_ROOT ${CMAKE_SOURCE_DIR})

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

# zq_test_folder(NAME LIBS target...)
#   One GoogleTest program of every *.cpp in the calling folder. Programs under
#   helpers/ (one .cpp or .c each) are built beside it; tests find them through
#   ZQ_TEST_HELPER_DIR. Fixtures live in tests/data (ZQ_TEST_DATA_DIR).
function(zq_test_folder name)
  if(ZQ_FUZZ)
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
    list(APPEND helper_targets ${name}_${hn})
  endforeach()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE zqtestsupport ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    ZQ_TEST_HELPER_DIR="${helper_dir}"
    ZQ_TEST_DATA_DIR="${ZQ_ROOT}/tests/data"
    ZQ_BUILD_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
  if(helper_targets)
    add_dependencies(test_${name} ${helper_targets})
  endif()
  include(GoogleTest)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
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
                             ZQ_BUILD_LIB_DIR="${CMAKE_BINARY_DIR}/lib")
endfunction()
