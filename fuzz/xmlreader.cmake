zq_fuzz_target(xmlreader_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/xmlreader_fuzz.cpp LIBS zqsettings)
