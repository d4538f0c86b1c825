# The status-reply parsers: any bytes are walked without leaving the reply.
zq_fuzz_target(statusreply_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/statusreply_fuzz.cpp LIBS zqservices)
