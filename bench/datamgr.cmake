zq_benchmark(bench_datamgr ${CMAKE_CURRENT_LIST_DIR}/DatamgrBench.cpp LIBS zqdatamgr zqtestsupport)
add_dependencies(bench_datamgr zqaudf zqlmw)
