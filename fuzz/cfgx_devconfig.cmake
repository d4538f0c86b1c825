# Device configuration records from outside (ZQ_CFGXUpdateREGData modes 10 to
# 13): any bytes read at the record's offsets against a chosen paper-source
# list.
zq_fuzz_target(cfgx_devconfig_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/cfgx_devconfig_fuzz.cpp LIBS zqapi_cfgx)
