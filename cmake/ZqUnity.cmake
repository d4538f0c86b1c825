# Unity builds: the sources of a library or program are compiled a batch at a
# time, one compiler run a batch; parsing the same system, STL and platform
# headers again for every small source was most of a cold build's cost.
#
# cmake/ZqUnityGroups.py chooses the batches: two sources share one only when
# neither uses a name the other keeps to itself (anonymous namespace, `static`,
# namespace-scope constants, macros left defined), so that no call can quietly
# reach the other file's function. A source it cannot place, a generated one and
# one with flags of its own are compiled alone.

# Sources compiled alone, below the top, whatever the grouping says (e.g. a
# file whose batch would show the compiler something it warns about).
set(ZQ_UNITY_ALONE)

# zq_unity_batches()
#   Gives every target made below the top its unity batches. Called once, after
#   every folder has made its targets.
function(zq_unity_batches)
  if(NOT ZQ_UNITY_BUILD)
    return()
  endif()
  # Debian's interpreter when there is one: a version manager's shim in front
  # of it costs seconds a call.
  find_program(ZQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT ZQ_PYTHON3)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(ZQ_PYTHON3 ${Python3_EXECUTABLE})
  endif()
  set(manifest "")
  set(targets "")
  set(dirs ${ZQ_ROOT})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${dir_targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(srcs ${t} SOURCES)
      get_target_property(src_dir ${t} SOURCE_DIR)
      foreach(s ${srcs})
        if(NOT s MATCHES "\\.(cpp|c)$" OR s MATCHES "^\\$<")
          continue()
        endif()
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${src_dir})
        file(RELATIVE_PATH rel ${ZQ_ROOT} ${abs})
        if(NOT EXISTS ${abs} OR rel IN_LIST ZQ_UNITY_ALONE)
          continue()
        endif()
        get_source_file_property(generated ${abs} TARGET_DIRECTORY ${t} GENERATED)
        get_source_file_property(defs ${abs} TARGET_DIRECTORY ${t} COMPILE_DEFINITIONS)
        get_source_file_property(opts ${abs} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
        get_source_file_property(flags ${abs} TARGET_DIRECTORY ${t} COMPILE_FLAGS)
        if(generated OR defs OR opts OR flags)
          continue()
        endif()
        string(APPEND manifest "${t}\t${src_dir}\t${abs}\n")
      endforeach()
      list(APPEND targets ${t})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
  set(in ${CMAKE_BINARY_DIR}/unity-sources.txt)
  set(out ${CMAKE_BINARY_DIR}/unity-batches.txt)
  file(WRITE ${in} "${manifest}")
  execute_process(COMMAND ${ZQ_PYTHON3} ${ZQ_ROOT}/cmake/ZqUnityGroups.py ${in} ${out}
                          ${ZQ_UNITY_BATCH_SIZE} ${ZQ_ROOT}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake/ZqUnityGroups.py could not choose the unity batches")
  endif()
  # Every source without a batch is compiled alone.
  foreach(t ${targets})
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endforeach()
  file(STRINGS ${out} lines)
  foreach(line ${lines})
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 t)
    list(GET fields 1 s)
    list(GET fields 2 batch)
    set_source_files_properties(${s} TARGET_DIRECTORY ${t} PROPERTIES UNITY_GROUP ${t}_${batch})
  endforeach()
endfunction()
