zq_benchmark(bench_profile ${CMAKE_CURRENT_LIST_DIR}/ProfileBench.cpp LIBS zqplatform zqtestsupport)
