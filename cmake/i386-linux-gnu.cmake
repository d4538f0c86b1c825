# Toolchain of the x86 twins: the same sources built with -m32 against the
# i386 libraries of a Debian multiarch install (scripts/setup.sh installs them).
#
#   cmake -S . -B build32 --toolchain cmake/i386-linux-gnu.cmake
#
# Whether the programs of this tree run directly or through qemu-user is
# decided in ZqI386Emulator.cmake: CMAKE_CROSSCOMPILING_EMULATOR carries the
# choice to ctest and test discovery, ZQ_I386_EMULATOR to the platform layer
# and the tests, which start 32-bit programs themselves.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# 64-bit file offsets, as the x64 build has them: the platform's file API takes
# 64-bit positions and sizes whatever the build.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Libraries, packages and pkg-config files come from the i386 folders only: an
# amd64 library found by a fallback search would only fail at link time.
set(CMAKE_SYSTEM_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib64 /lib64)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

include(${CMAKE_CURRENT_LIST_DIR}/ZqI386Emulator.cmake)
if(NOT ZQ_I386_RUNNABLE)
  message(FATAL_ERROR "This machine cannot run i386 programs: the i386 libraries or qemu-user "
                      "are missing (scripts/setup.sh installs them).")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZQ_I386_EMULATOR})
