zq_fuzz_target(command_line_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/command_line_fuzz.cpp LIBS zqplatform)
