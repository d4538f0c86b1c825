# Sourced by scripts/build.sh and scripts/build32.sh: the check of the
# arguments both pass to ninja, and the ccache settings both trees share.

# zq_check_ninja_arguments NAME USAGE ARGUMENT...
# Every argument is ninja's; one that ninja would not take is refused (exit
# 2), before anything is configured. -h and --help print USAGE and exit 0.
zq_check_ninja_arguments() {
  local name=$1 usage=$2
  shift 2
  local expect_value=0 arg
  for arg in "$@"; do
    if [ "$expect_value" -eq 1 ]; then
      expect_value=0
      continue
    fi
    case "$arg" in
      -h|--help) echo "$usage"; exit 0 ;;
      -j|-k|-l|-d|-t|-w) expect_value=1 ;;
      -j*|-k*|-l*|-d*|-t*|-w*|-n|-v|--verbose|--quiet) ;;
      -*) echo "$name: unknown option '$arg' (scripts/$name.sh --help lists what it passes to ninja)" >&2; exit 2 ;;
    esac
  done
  if [ "$expect_value" -eq 1 ]; then
    echo "$name: ${!#} needs a value" >&2
    exit 2
  fi
}

# zq_use_ccache TOP: ccache for a tree of the sources under TOP.
zq_use_ccache() {
  export CCACHE_BASEDIR=$1
  export CCACHE_NOHASHDIR=1
  # The test programs load a precompiled header: ccache caches their sources
  # only when it may ignore the header's macro definitions and time stamps
  # (what the header holds is hashed all the same).
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
}
