# Colour profiles named by tickets: any bytes as a profile file of the colour
# folder, read through the platform's profile reader and through the ink
# line's destination-profile step into the sample ink printer's default
# DEVMODE, on a driver installed in a private system root (the fixtures'
# sources are compiled in: the fuzz tree has no test tree).
zq_fuzz_target(colorprofile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/colorprofile_fuzz.cpp LIBS zqprintticket zqdatamgr)
target_link_libraries(colorprofile_fuzz PRIVATE zqfuzzfixture)
