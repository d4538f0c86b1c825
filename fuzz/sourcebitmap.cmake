zq_fuzz_target(sourcebitmap_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/sourcebitmap_fuzz.cpp LIBS zqpngout)
