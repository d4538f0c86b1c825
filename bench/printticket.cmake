# The PrintTicket provider on the sample page printer: a cold
# ConvertDevModeToPrintTicket, ConvertPrintTicketToDevMode of a full ticket and
# GetPrintCapabilities against a cold DEVMODE conversion of the same
# printer (aim: within 1.5x, 1.5x and 2x); and ValidatePrintTicket of a ticket
# whose root declares 10,000 and 100,000 namespaces (aim: linear, about 10x).
zq_benchmark(bench_printticket ${CMAKE_CURRENT_LIST_DIR}/PrintTicketBench.cpp LIBS zqprintticket zqtestsupport)
add_dependencies(bench_printticket zqaudf)
