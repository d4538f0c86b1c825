# zq_resource_module(TARGET DESCRIPTION)
#   Compiles the resource description (see tools/zqrc/ResourceDescription.h)
#   into the table zq_resource_table and adds it to the target, which makes
#   the target a resource module for FindResourceW, LoadStringW and the
#   dialog functions.
function(zq_resource_module target description)
  get_filename_component(desc ${description} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND zqrc ${desc} ${out}
    DEPENDS zqrc ${desc}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${ZQ_ROOT})
endfunction()
