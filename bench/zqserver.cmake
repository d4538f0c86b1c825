# A server job beside connections that hold the server's attention (bodies that
# never come, heads at the open-file limit) against the same job alone.
if(TARGET zqserver AND TARGET zqtestsupport)
  zq_benchmark(zqserver_bench ${CMAKE_CURRENT_SOURCE_DIR}/ServerBench.cpp LIBS zqserverlib zqtestsupport)
  target_sources(zqserver_bench PRIVATE ${ZQ_ROOT}/tests/zqserver/ServerTestSupport.cpp)
  target_compile_definitions(zqserver_bench PRIVATE ZQ_SERVER_PATH="$<TARGET_FILE:zqserver>")
  add_dependencies(zqserver_bench zqserver)
endif()
