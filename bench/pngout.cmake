zq_benchmark(pngout_bench ${CMAKE_CURRENT_LIST_DIR}/PngPageBench.cpp LIBS zqpngout PNG::PNG)
