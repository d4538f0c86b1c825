# The pass and fail count of a check-script test, sourced by each:
# `ok` and `fail WHY` count a check, `report NAME` prints the counts and
# answers whether nothing failed.
passed=0
failed=0

ok() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; failed=$((failed + 1)); }
report() {
    echo "$1: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
