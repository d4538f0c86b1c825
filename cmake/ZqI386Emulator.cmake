# How this machine starts an i386 program, decided here for both trees:
#   ZQ_I386_RUNNABLE  true when i386 programs can run at all
#   ZQ_I386_EMULATOR  the command that runs one (a list; empty when the kernel
#                     runs them itself)
# Some kernels are built or booted without 32-bit support and refuse such a
# program ("Exec format error"); qemu-user's qemu-i386 then runs it with the
# loader and libraries of the i386 multiarch install (-L /).
#
# The i386 loader is itself an i386 program: whether it runs answers the
# question without compiling anything.
#
# ZQ_I386_RUN forces one way: "native" (the kernel runs them; e.g. to check
# on a machine that needs the emulator how a tree for a native machine is
# made), "emulator" (qemu-i386 even where the kernel would run them, so that
# a native machine also proves the emulated way), or "auto" to ask the machine.
set(ZQ_I386_RUN auto CACHE STRING "How i386 programs are started: auto, native or emulator")
set_property(CACHE ZQ_I386_RUN PROPERTY STRINGS auto native emulator)
set(ZQ_I386_LOADER /lib/ld-linux.so.2)
set(ZQ_I386_RUNNABLE FALSE)
set(ZQ_I386_EMULATOR "")
if(ZQ_I386_RUN STREQUAL "native")
  set(ZQ_I386_RUNNABLE TRUE)
elseif(ZQ_I386_RUN STREQUAL "emulator")
  find_program(ZQ_QEMU_I386 qemu-i386)
  if(NOT ZQ_QEMU_I386)
    message(FATAL_ERROR "ZQ_I386_RUN=emulator, but qemu-i386 is not installed (Debian package qemu-user)")
  endif()
  set(ZQ_I386_RUNNABLE TRUE)
  set(ZQ_I386_EMULATOR ${ZQ_QEMU_I386} -L /)
elseif(NOT ZQ_I386_RUN STREQUAL "auto")
  message(FATAL_ERROR "ZQ_I386_RUN is \"${ZQ_I386_RUN}\": it must be auto, native or emulator")
elseif(EXISTS ${ZQ_I386_LOADER})
  execute_process(COMMAND ${ZQ_I386_LOADER} --version RESULT_VARIABLE zq_loader_result
                  OUTPUT_QUIET ERROR_QUIET)
  if(zq_loader_result EQUAL 0)
    set(ZQ_I386_RUNNABLE TRUE)
  else()
    find_program(ZQ_QEMU_I386 qemu-i386)
    if(ZQ_QEMU_I386)
      set(ZQ_I386_RUNNABLE TRUE)
      set(ZQ_I386_EMULATOR ${ZQ_QEMU_I386} -L /)
    endif()
  endif()
endif()
