# DEVMODEs from outside on a customisation handle: any bytes and sizes handed
# to DRVUICustomizeFunc as the DEVMODE of call type 1 or of an open in mode 2
# on the ink and page sample printers, whose handles open the test data
# managers (the driver fixture's sources are compiled in: the fuzz tree has no
# test tree).
zq_fuzz_target(uicustomize_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/uicustomize_fuzz.cpp LIBS zqapi_devmode zqdatamgr)
target_link_libraries(uicustomize_fuzz PRIVATE zqfuzzfixture)
