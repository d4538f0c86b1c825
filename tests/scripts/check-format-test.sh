#!/usr/bin/env bash
# The format check itself: a source in the house style passes, a badly
# formatted one fails and is named, and --fix brings it into the style.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check="$top/scripts/check-format.sh"
. "$top/tests/scripts/tally.sh"

# The house style as the tree writes it.
cat > "$work/Good.cpp" <<'SRC'
#include "platform/WinTypes.h"

#include <string>

namespace zq {

class Counter {
public:
    explicit Counter(int start) : value_(start) {}
    int Next() { return ++value_; }

private:
    int value_ = 0;
};

int Classify(int code)
{
    switch (code) {
    case 0: return 1;
    default: break;
    }
    if (code < 0)
        return -1;
    return 0;
}

} // namespace zq
SRC

# The same code badly formatted: the function's brace on its signature line,
# two-space indents, a one-line if and includes out of order.
cat > "$work/Bad.cpp" <<'SRC'
#include <string>
#include "platform/WinTypes.h"

namespace zq {

int Classify(int code) {
  if (code < 0) return -1;
  return 0;
}

} // namespace zq
SRC

run() { bash "$check" "$@" > "$work/out" 2>&1; }

run "$work/Good.cpp"; rc=$?
if [ "$rc" -eq 0 ]; then ok; else fail "a source in the house style: exit $rc"; cat "$work/out" >&2; fi

run "$work/Bad.cpp"; rc=$?
if [ "$rc" -eq 1 ] && grep -qx "not formatted: $work/Bad.cpp" "$work/out"; then ok; else
    fail "a badly formatted source: exit $rc, or not named"; cat "$work/out" >&2; fi

run "$work/Good.cpp" "$work/Bad.cpp"; rc=$?
if [ "$rc" -eq 1 ] && grep -q "Bad.cpp" "$work/out" && ! grep -q "not formatted: .*Good.cpp" "$work/out"; then ok; else
    fail "both sources: exit $rc, or the wrong one named"; cat "$work/out" >&2; fi

run "$work/Missing.cpp"; rc=$?
if [ "$rc" -eq 2 ]; then ok; else fail "a missing source: exit $rc, expected 2"; cat "$work/out" >&2; fi

cp "$work/Bad.cpp" "$work/Fixed.cpp"
bash "$check" --fix "$work/Fixed.cpp" > /dev/null 2>&1
run "$work/Fixed.cpp"; rc=$?
if [ "$rc" -eq 0 ] && grep -q '^int Classify(int code)$' "$work/Fixed.cpp"; then ok; else
    fail "--fix did not bring the source into the style: exit $rc"; cat "$work/out" >&2; fi

report "check-format-test"
