# Reading one value from the built-in settings store (every traced call does).
zq_benchmark(bench_store ${CMAKE_CURRENT_SOURCE_DIR}/StoreBench.cpp LIBS zqservices zqtestsupport)
