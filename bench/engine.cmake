zq_benchmark(bench_engine ${CMAKE_CURRENT_LIST_DIR}/EngineBench.cpp LIBS zqsettings zqtestsupport)
