# The optimisation a new tree gets when its configuration names none
# (CMAKE_USER_MAKE_RULES_OVERRIDE, read after the compiler's own defaults):
# Release is -O2, as the scripts build and the deliverables ship, not CMake's
# -O3. At -O3 GCC 12 inlines std::string's copies far enough to report
# overlaps it cannot rule out (-Wrestrict) in code that has none, and a tree
# configured by hand would not build with warnings as errors. Flags given on
# the command line (-DCMAKE_CXX_FLAGS_RELEASE=...) still win.
set(CMAKE_C_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
