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
  # zqrc is built in this tree and run by its path, the way this tree's
  # programs run (the x86 tree's through the emulator where the kernel needs
  # one): CMake puts a target's path for its bare name only when it knows how
  # to run it, and a bare name left in the command is looked up on PATH.
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:zqrc> ${desc} ${out}
    DEPENDS zqrc ${desc} ${pictures}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${ZQ_ROOT})
endfunction()
