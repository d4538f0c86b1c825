# DEVMODEs from outside: any bytes and sizes merged and loaded through the
# converters of both driver models, made by the printers' data managers, on a
# driver installed in a private system root (the driver fixture's sources are
# compiled in: the fuzz tree has no test tree). The settings store is the
# built-in one.
zq_fuzz_target(devmode_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/devmode_fuzz.cpp LIBS zqdatamgr)
target_link_libraries(devmode_fuzz PRIVATE zqfuzzfixture)
