# The document events from outside through the printer interface entry:
# CreateDCPre and ResetDCPre with any DEVMODE bytes and input sizes, Escape
# and StartDocPost with any input sizes, on a driver installed in a private
# system root with the test lines' data managers (the driver fixture's
# sources are compiled in: the fuzz tree has no test tree).
zq_fuzz_target(docevent_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/docevent_fuzz.cpp LIBS zqddi)
target_sources(docevent_fuzz PRIVATE ${ZQ_ROOT}/tests/support/TestSupport.cpp
               ${ZQ_ROOT}/tests/support/DriverInstallation.cpp)
target_compile_definitions(docevent_fuzz PRIVATE ZQ_TEST_DATA_DIR="${ZQ_ROOT}/tests/data"
                           ZQ_SAMPLE_DRIVER_DIR="${ZQ_ROOT}/samples/driver")
