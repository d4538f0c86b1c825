# Records from outside on an open ZQDI2 handle: any bytes and sizes handed to
# ZQDI2_SetDevModeW and ZQDI2_SetData on the ink and page sample printers,
# whose handles open the test data managers (the driver fixture's sources are
# compiled in: the fuzz tree has no test tree). The fuzz tree builds no
# settings-store library or language module, which the product-line data
# managers load by path: the test line stands in, with the built-in store.
zq_fuzz_target(zqdi2_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/zqdi2_fuzz.cpp LIBS zqapi_devmode zqdatamgr)
target_link_libraries(zqdi2_fuzz PRIVATE zqfuzzfixture)
