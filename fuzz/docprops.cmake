# DEVMODEs and buffer sizes from applications through DrvDocumentPropertySheets
# without a sheet (SimpleDocumentProperties): any input bytes, cbOut and
# fMode on a driver installed in a private system root with the test lines'
# data managers (the driver fixture's sources are compiled in: the fuzz tree
# has no test tree).
zq_fuzz_target(docprops_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/docprops_fuzz.cpp LIBS zqddi)
target_link_libraries(docprops_fuzz PRIVATE zqfuzzfixture)
