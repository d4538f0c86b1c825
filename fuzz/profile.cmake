zq_fuzz_target(profile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/profile_fuzz.cpp LIBS zqplatform)
