zq_benchmark(bench_settings_image ${CMAKE_CURRENT_SOURCE_DIR}/ModelImageBench.cpp LIBS zqsettings)
