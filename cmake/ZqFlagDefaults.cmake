# The optimisation a new tree gets when its configuration names none
# (CMAKE_USER_MAKE_RULES_OVERRIDE, read after the compiler's own defaults):
# Release is -O2, as the scripts build and the deliverables ship, not CMake's
# -O3, so that a tree configured by hand builds and warns as the scripts' trees
# do. Flags given on the command line (-DCMAKE_CXX_FLAGS_RELEASE=...) still
# win; where they ask for -O3, CMakeLists.txt leaves out the one warning GCC 12
# then gives falsely (-Wrestrict).
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
