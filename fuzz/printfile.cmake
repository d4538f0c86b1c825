zq_fuzz_target(printfile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/printfile_fuzz.cpp LIBS zqrendercore)
