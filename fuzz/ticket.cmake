# Tickets from outside: any text parsed by the platform DOM and converted by
# the PrintTicket provider over the sample page printer's default DEVMODE, on
# a driver installed in a private system root, each data holder over a
# converter rig of the page line (the fixtures' sources are compiled in: the
# fuzz tree has no test tree). The settings store is the built-in one.
zq_fuzz_target(ticket_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/ticket_fuzz.cpp LIBS zqprintticket zqdatamgr)
target_link_libraries(ticket_fuzz PRIVATE zqfuzzfixture)
