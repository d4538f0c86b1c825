# Stand-ins for the programs the tree's scripts drive (the package tools,
# the build tools, the compilers, git, python3), sourced by the check-script
# tests that run a script only to see it answer: each stand-in notes its call
# and fails, so that a script which goes on to install packages or build is
# caught at once and does nothing.
#   zq_make_stand_ins DIR CALLS   writes the stand-ins into DIR; each call is
#                                 appended to the file CALLS
# Put DIR first in PATH for the runs. A test that starts a Python script
# itself starts it with the real python3, found before the stand-ins.
zq_stand_in_programs=(apt-get dpkg dpkg-query cmake ninja ctest clang-format g++ clang clang++ git python3 setsid)

zq_make_stand_ins() {
  local dir=$1 calls=$2 program
  mkdir -p "$dir"
  for program in "${zq_stand_in_programs[@]}"; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 1\n' "$program" "$calls" > "$dir/$program"
    chmod +x "$dir/$program"
  done
}
