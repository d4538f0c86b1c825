# The entry frame of the printer interface module, called as the spooler
# calls it: a traced DrvDeviceCapabilities that answers at once.
zq_benchmark(bench_entry_frame ${CMAKE_CURRENT_LIST_DIR}/EntryFrameBench.cpp LIBS zqservices zqtestsupport)
add_dependencies(bench_entry_frame zqunivddi)
