# Per-user records from outside: any bytes as the stored records Data001 to
# Data003 loaded into the settings, reconciled and copied into a DEVMODE by
# the ink converter, on a driver installed in a private system root (the
# driver fixture's sources are compiled in: the fuzz tree has no test tree).
zq_fuzz_target(userrecords_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/userrecords_fuzz.cpp LIBS zqdatamgr)
target_link_libraries(userrecords_fuzz PRIVATE zqfuzzfixture)
