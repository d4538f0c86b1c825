zq_benchmark(bench_engine_userdata ${CMAKE_CURRENT_LIST_DIR}/EngineUserDataBench.cpp LIBS zqsettings zqtestsupport)
