# The reference server's request handling (request reader and protocol), fed
# a connection's bytes without a socket.
zq_fuzz_target(zqserver_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/zqserver_fuzz.cpp LIBS zqserverlib)
