# The entry frame of the printer interface module, called as the spooler
# calls it: a traced DrvDeviceCapabilities that answers at once.
zq_benchmark(bench_entry_frame ${CMAKE_CURRENT_LIST_DIR}/EntryFrameBench.cpp LIBS zqservices zqtestsupport)
add_dependencies(bench_entry_frame zqunivddi)

# Cold calls of the conversion and the capability answers against the cold
# engine build of the same printer.
zq_benchmark(bench_ddi_calls ${CMAKE_CURRENT_LIST_DIR}/DdiCallsBench.cpp LIBS zqddi zqtestsupport)
add_dependencies(bench_ddi_calls zquires zquicres zquiptres zqaudf zqlmw zqhelpm)
