# Colour profiles named by tickets: any bytes as a profile file of the colour
# folder, opened and read through the platform's profile reader.
zq_fuzz_target(colorprofile_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/colorprofile_fuzz.cpp LIBS zqplatform)
