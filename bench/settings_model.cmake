zq_benchmark(bench_settings_model ${CMAKE_CURRENT_SOURCE_DIR}/ModelLoadBench.cpp LIBS zqsettings)
