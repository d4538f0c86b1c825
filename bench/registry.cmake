zq_benchmark(bench_registry ${CMAKE_CURRENT_LIST_DIR}/RegistryBench.cpp LIBS zqplatform zqtestsupport)
