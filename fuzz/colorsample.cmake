# The sample bitmap check and the colour engine, compiled here with the fuzz
# instrumentation: the UI libraries they live in are not (fuzz/CMakeLists.txt).
zq_fuzz_target(colorsample_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/colorsample_fuzz.cpp LIBS zqplatform)
target_sources(colorsample_fuzz PRIVATE ${ZQ_ROOT}/ui/pages/ColorAdjust.cpp ${ZQ_ROOT}/ui/pages/ColorAdjustSample.cpp)
target_include_directories(colorsample_fuzz PRIVATE ${ZQ_ROOT})
