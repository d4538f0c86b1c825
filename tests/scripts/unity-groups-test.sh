#!/usr/bin/env bash
# The choice of unity batches (cmake/ZqUnityGroups.py): sources that keep a
# name to themselves which another source uses (directly or through a header
# it includes), that make different using-directives, or that leave a macro
# defined which another uses, never share a batch; sources without such a
# clash do, up to the batch size; a source two targets of one folder compile
# stays alone; test macros and using-declarations keep nothing to themselves.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python=$(command -v /usr/bin/python3 || command -v python3)
. "$top/tests/scripts/tally.sh"

# src NAME TEXT: writes a source of the scratch tree.
src() {
    mkdir -p "$(dirname "$work/$1")"
    printf '%s\n' "$2" >"$work/$1"
}

# batches SIZE TARGET:FOLDER:SOURCE...: runs the choice; prints "source batch"
# lines of the batched sources, sorted.
batches() {
    local size=$1
    shift
    : >"$work/manifest"
    for entry in "$@"; do
        IFS=: read -r target folder source <<<"$entry"
        printf '%s\t%s\t%s\n' "$target" "$work/$folder" "$work/$source" >>"$work/manifest"
    done
    if ! "$python" "$top/cmake/ZqUnityGroups.py" "$work/manifest" "$work/out" "$size" "$work"; then
        echo "the script failed"
        return
    fi
    awk -F'\t' -v w="$work/" '{ sub(w, "", $2); print $1 " " $2 " " $3 }' "$work/out" | sort
}

# together A B: A and B are in one batch; apart A B: they are not.
batch_of() { awk -v s="$2" '$2 == s { print $1 "/" $3 }' <<<"$1"; }
together() {
    local a b
    a=$(batch_of "$1" "$2") b=$(batch_of "$1" "$3")
    if [ -n "$a" ] && [ "$a" = "$b" ]; then ok; else fail "$4: $2 and $3 should share a batch: $1"; fi
}
apart() {
    local a b
    a=$(batch_of "$1" "$2") b=$(batch_of "$1" "$3")
    if [ -z "$a" ] || [ "$a" != "$b" ]; then ok; else fail "$4: $2 and $3 should not share a batch: $1"; fi
}

src lib/Plain1.cpp '#include <string>
namespace zq {
int Plain1() { return 1; }
}'
src lib/Plain2.cpp 'namespace zq {
int Plain2() { return 2; }
}'
src lib/Plain3.cpp 'int Plain3() { return 3; }'
out=$(batches 16 t:lib:lib/Plain1.cpp t:lib:lib/Plain2.cpp t:lib:lib/Plain3.cpp)
together "$out" lib/Plain1.cpp lib/Plain2.cpp "clean sources"
together "$out" lib/Plain2.cpp lib/Plain3.cpp "clean sources"
out=$(batches 2 t:lib:lib/Plain1.cpp t:lib:lib/Plain2.cpp t:lib:lib/Plain3.cpp)
if [ "$(awk '{ print $3 }' <<<"$out" | sort | uniq -c | awk '{ print $1 }' | sort -n | tail -1)" = 2 ]; then
    ok
else
    fail "a batch of size 2 holds at most 2 sources: $out"
fi

# The same constant in both: a redefinition in one batch.
src lib/Const1.cpp 'namespace {
constexpr int kLimit = 1;
}
int Const1() { return kLimit; }'
src lib/Const2.cpp 'namespace {
constexpr int kOther = 2, kLimit = 3;
}
int Const2() { return kLimit + kOther; }'
out=$(batches 16 t:lib:lib/Const1.cpp t:lib:lib/Const2.cpp)
apart "$out" lib/Const1.cpp lib/Const2.cpp "a constant both keep to themselves (second declarator)"

# A static overload of a name the other source calls: the call could pick it.
src lib/Over1.cpp 'static int Scale(long v) { return int(v * 2); }
int Over1() { return Scale(2L); }'
src lib/Over2.cpp '#include "lib/Scale.h"
int Over2() { return Scale(2); }'
src lib/Scale.h 'int Scale(int v);'
out=$(batches 16 t:lib:lib/Over1.cpp t:lib:lib/Over2.cpp)
apart "$out" lib/Over1.cpp lib/Over2.cpp "a static function whose name the other calls"

# A file-local name that a header of the other source declares: the header
# makes the name ambiguous in the batch, though the other source never says it.
src lib/Icon.h '#pragma once
#include "lib/IconIds.h"'
src lib/IconIds.h 'constexpr unsigned short kNoImage = 0xffff;'
src lib/Icon1.cpp '#include "lib/Icon.h"
int Icon1() { return 1; }'
src lib/Icon2.cpp 'namespace {
constexpr int kNoImage = -1;
}
int Icon2() { return kNoImage; }'
out=$(batches 16 t:lib:lib/Icon1.cpp t:lib:lib/Icon2.cpp)
apart "$out" lib/Icon1.cpp lib/Icon2.cpp "a local name declared in a header the other includes, two deep"

# Different using-directives change the lookup of the sources after them.
src lib/Using1.cpp 'namespace zq { namespace PagePlace { int Marker = 1; } }
using namespace zq::PagePlace;
int Using1() { return Marker; }'
src lib/Using2.cpp 'int Using2() { return 2; }'
src lib/Using3.cpp 'using namespace std::literals;
int Using3() { return 3; }'
out=$(batches 16 t:lib:lib/Using1.cpp t:lib:lib/Using2.cpp t:lib:lib/Using3.cpp)
apart "$out" lib/Using1.cpp lib/Using2.cpp "a using-directive in one source only"
together "$out" lib/Using2.cpp lib/Using3.cpp "a using-directive of literals"

# A directive is in force from where it stands to the end of the batch: a
# source may follow those that make fewer of its own directives, never precede
# one that makes fewer; a batch is written in the order of the target's sources.
src lib/Dir1.cpp 'int Dir1() { return 1; }'
src lib/Dir2.cpp 'namespace zq { namespace PagePlace { int Marker = 1; } }
using namespace zq::PagePlace;
int Dir2() { return Marker; }'
src lib/Dir3.cpp 'int Dir3() { return 3; }'
out=$(batches 16 t:lib:lib/Dir1.cpp t:lib:lib/Dir2.cpp)
together "$out" lib/Dir1.cpp lib/Dir2.cpp "a using-directive after a source without one"
out=$(batches 16 t:lib:lib/Dir2.cpp t:lib:lib/Dir1.cpp)
apart "$out" lib/Dir2.cpp lib/Dir1.cpp "a source without a using-directive after one with it"
out=$(batches 16 t:lib:lib/Dir1.cpp t:lib:lib/Dir2.cpp t:lib:lib/Dir3.cpp)
together "$out" lib/Dir1.cpp lib/Dir3.cpp "two sources without a using-directive"
apart "$out" lib/Dir2.cpp lib/Dir3.cpp "a source without a using-directive after one with it"

# A macro left defined reaches the sources after it; one undefined does not.
src lib/Macro1.cpp '#define CHECKED(x) (x)
int Macro1() { return CHECKED(1); }'
src lib/Macro2.cpp 'int CHECKED = 2;
int Macro2() { return CHECKED; }'
src lib/Macro3.cpp '#define ROW(x) (x)
int Macro3() { return ROW(1); }
#undef ROW'
src lib/Macro4.cpp 'int ROW = 4;
int Macro4() { return ROW; }'
out=$(batches 16 t:lib:lib/Macro1.cpp t:lib:lib/Macro2.cpp)
apart "$out" lib/Macro1.cpp lib/Macro2.cpp "a macro left defined"
out=$(batches 16 t:lib:lib/Macro3.cpp t:lib:lib/Macro4.cpp)
together "$out" lib/Macro3.cpp lib/Macro4.cpp "a macro undefined at the end"

# Test macros and using-declarations name nothing of the source's own.
src tests/OneTest.cpp '#include <gtest/gtest.h>
namespace {
using zq::test::ProcessResult;
namespace fs = std::filesystem;
TEST(Unity, One) { EXPECT_EQ(1, 1); }
}'
src tests/TwoTest.cpp '#include <gtest/gtest.h>
namespace {
using zq::test::ProcessResult;
TEST(Unity, Two) { ProcessResult r; EXPECT_EQ(2, 2); }
}'
out=$(batches 16 t:tests:tests/OneTest.cpp t:tests:tests/TwoTest.cpp)
together "$out" tests/OneTest.cpp tests/TwoTest.cpp "TEST and using-declarations"

# A static_assert in an anonymous namespace declares no name: the other
# source, which asserts too, shares the batch; a real local name still parts them.
src lib/Assert1.cpp 'namespace {
struct Row { int a; };
static_assert(sizeof(Row) == sizeof(int));
}
int Assert1() { return Row{1}.a; }'
src lib/Assert2.cpp 'static_assert(sizeof(long) >= 4);
int Assert2() { return 2; }'
src lib/Assert3.cpp 'struct Row { long b; };
int Assert3() { return int(Row{3}.b); }'
out=$(batches 16 t:lib:lib/Assert1.cpp t:lib:lib/Assert2.cpp t:lib:lib/Assert3.cpp)
together "$out" lib/Assert1.cpp lib/Assert2.cpp "a static_assert in an anonymous namespace"
apart "$out" lib/Assert1.cpp lib/Assert3.cpp "a local struct the other declares too"

# A source two targets of one folder compile has one batch property there.
out=$(batches 16 a:lib:lib/Plain1.cpp a:lib:lib/Plain2.cpp b:lib:lib/Plain1.cpp b:lib:lib/Plain3.cpp)
if ! grep -q "Plain1" <<<"$out"; then ok; else fail "a source two targets of one folder compile is batched: $out"; fi

report "unity batches"
