# The document events from outside through the printer interface entry:
# CreateDCPre and ResetDCPre with any DEVMODE bytes and input sizes, Escape
# and StartDocPost with any input sizes, on a driver installed in a private
# system root with the test lines' data managers (the driver fixture's
# sources are compiled in: the fuzz tree has no test tree).
zq_fuzz_target(docevent_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/docevent_fuzz.cpp LIBS zqddi)
target_link_libraries(docevent_fuzz PRIVATE zqfuzzfixture)
