// The build's bitness. The printer interface module and the PNG job output
// module are built for x64 and for x86 from the same sources; whatever the two
// builds choose differently (which path id, INI key or tag they read) is
// chosen by ForBuild, so that no source decides it by testing the pointer
// size itself. Record layouts that hold pointers follow from their types.
#pragma once

namespace zq {

enum class Bitness { X86 = 32, X64 = 64 };

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "the driver is built for x86 and x64 only");
inline constexpr Bitness kBuildBitness = sizeof(void*) == 8 ? Bitness::X64 : Bitness::X86;
inline constexpr bool kIsX64Build = kBuildBitness == Bitness::X64;

// The x86 build's choice or the x64 build's.
template <class T>
constexpr T ForBuild(T x86, T x64)
{
    return kIsX64Build ? x64 : x86;
}

} // namespace zq
