# The record parser and its carry, without the server client.
zq_fuzz_target(spooldata_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/spooldata_fuzz.cpp
               LIBS zqplatform)
target_sources(spooldata_fuzz PRIVATE ${ZQ_ROOT}/portmon/SpoolDataConverter.cpp
               ${ZQ_ROOT}/portmon/PrintDataBuffer.cpp ${ZQ_ROOT}/portmon/Log.cpp)
target_include_directories(spooldata_fuzz PRIVATE ${ZQ_ROOT})
