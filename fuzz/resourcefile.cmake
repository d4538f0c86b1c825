# The driver's binary resource file: any bytes are walked without leaving them.
zq_fuzz_target(resourcefile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/resourcefile_fuzz.cpp LIBS zqpngout)
