zq_benchmark(bench_settings_model ${CMAKE_CURRENT_SOURCE_DIR}/ModelLoadBench.cpp LIBS zqsettings)
# A configuration document whose root declares 10,000 and 100,000 namespaces
# (aim: linear in their number, 100,000 well within a second).
zq_benchmark(bench_xml_declarations ${CMAKE_CURRENT_SOURCE_DIR}/XmlDeclarationsBench.cpp LIBS zqsettings)
