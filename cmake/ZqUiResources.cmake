# zq_resource_module(TARGET DESCRIPTION)
#   Compiles the resource description (see tools/zqrc/ResourceDescription.h)
#   into the table zq_resource_table and adds it to the target, which makes
#   the target a resource module for FindResourceW, LoadStringW and the
#   dialog functions.
function(zq_resource_module target description)
  get_filename_component(desc ${description} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  # The pictures and files a description names sit beside it.
  get_filename_component(dir ${desc} DIRECTORY)
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/*.bmp ${dir}/*.png ${dir}/*.bin)
  add_custom_command(OUTPUT ${out}
    COMMAND zqrc ${desc} ${out}
    DEPENDS zqrc ${desc} ${pictures}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${ZQ_ROOT})
endfunction()
