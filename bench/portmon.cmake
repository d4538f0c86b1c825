# A 20-page job through the port monitor against the same pages posted with a
# plain HTTP client, both to a zqserver on loopback.
if(TARGET zqtestfixtures AND TARGET zqserver)
  find_package(cpprestsdk REQUIRED)
  zq_benchmark(portmon_bench ${CMAKE_CURRENT_SOURCE_DIR}/PortMonitorBench.cpp
               LIBS zqportmon zqtestfixtures cpprestsdk::cpprest)
  target_compile_definitions(portmon_bench PRIVATE ZQ_SERVER_PATH="$<TARGET_FILE:zqserver>")
  add_dependencies(portmon_bench zqserver)
endif()
