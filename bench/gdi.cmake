# FillRect over a page-sized DIB section against memset of the same bytes.
zq_benchmark(bench_gdi ${CMAKE_CURRENT_LIST_DIR}/GdiBench.cpp LIBS zqplatform)
