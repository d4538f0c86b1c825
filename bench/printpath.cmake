# The main job (zqspool print of a 30-page text file at 300 and 600 dpi on a
# port without a monitor) against deflating its page rasters alone.
if(TARGET zqspool AND TARGET zqtestsupport)
  zq_benchmark(bench_print_path ${CMAKE_CURRENT_LIST_DIR}/PrintPathBench.cpp LIBS zqtestsupport PNG::PNG ZLIB::ZLIB)
  target_compile_definitions(bench_print_path PRIVATE ZQ_SPOOL_PATH="$<TARGET_FILE:zqspool>"
                             ZQ_SAMPLES_DIR="${ZQ_ROOT}/samples")
  add_dependencies(bench_print_path zqspool zqumrpng zqrasterengine)
endif()
