zq_fuzz_target(colorsample_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/colorsample_fuzz.cpp LIBS zqui_pages zqplatform)
