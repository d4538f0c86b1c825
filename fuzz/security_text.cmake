zq_fuzz_target(security_text_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/security_text_fuzz.cpp LIBS zqplatform zqservices)
