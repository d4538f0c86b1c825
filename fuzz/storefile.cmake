# The settings-store data file reader: any bytes are walked without leaving them.
zq_fuzz_target(storefile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/storefile_fuzz.cpp LIBS zqservices)
