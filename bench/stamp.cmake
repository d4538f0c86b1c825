zq_benchmark(stamp_bench ${CMAKE_CURRENT_LIST_DIR}/StampBench.cpp LIBS zqstamp)
