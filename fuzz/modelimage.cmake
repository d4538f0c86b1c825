zq_fuzz_target(modelimage_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/modelimage_fuzz.cpp LIBS zqsettings)
