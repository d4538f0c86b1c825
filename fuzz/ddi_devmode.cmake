# DEVMODEs from outside through the printer interface entry: any bytes and
# sizes converted by CDM_CONVERT and answered DC_PAPERS with, the product line
# chosen from the DEVMODE or the stored device-property record, on a driver
# installed in a private system root with the test lines' data managers (the
# driver fixture's sources are compiled in: the fuzz tree has no test tree).
zq_fuzz_target(ddi_devmode_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/ddi_devmode_fuzz.cpp LIBS zqddi)
target_link_libraries(ddi_devmode_fuzz PRIVATE zqfuzzfixture)
