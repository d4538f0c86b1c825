zq_fuzz_target(modelnodes_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/modelnodes_fuzz.cpp LIBS zqsettings)
