// Regions of pages straight from the system, for large buffers a module
// fills piece by piece (a page raster, say). A region is reserved whole and
// its pages committed as they are needed: reserved pages cannot be touched,
// committed ones read and write and start zero-filled. Committing backs the
// pages at once, in one call, instead of one fault for each page when it is
// first touched. Committing pages that are committed already keeps their
// contents. A range whose contents are of no more interest is reset: its
// memory goes back to the system while its pages stay committed, to be
// written again. Fixed addresses for a new region, other protections,
// decommitting and partial release are not offered: they fail with
// ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/WinTypes.h"

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define MEM_RESET 0x00080000
#define PAGE_NOACCESS 0x01
#define PAGE_READWRITE 0x04

extern "C" {
// With a null address, MEM_RESERVE makes a new region of `size` bytes at an
// address of the system's choosing (PAGE_NOACCESS or PAGE_READWRITE), and
// MEM_RESERVE | MEM_COMMIT makes one committed whole (PAGE_READWRITE); the
// region's address. With the address of pages inside a region, MEM_COMMIT
// (PAGE_READWRITE) commits the pages that hold [address, address + size);
// the address of the first of them, ERROR_INVALID_ADDRESS when the range
// leaves the region. Null with ERROR_INVALID_PARAMETER for what is not
// offered or a size of 0, ERROR_NOT_ENOUGH_MEMORY when the pages cannot be
// had. MEM_RESET alone (the protection, PAGE_READWRITE or PAGE_NOACCESS, is
// not used) gives back the memory of the pages that lie wholly inside
// [address, address + size) of a region: they stay committed, but what they
// held is gone (count on no contents; here they read as zero), while the
// pages at the range's ends, which hold bytes outside it, keep theirs; the
// address of the first page reset, ERROR_INVALID_ADDRESS when the range
// leaves the region.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// Releases a whole region: its address, size 0 and MEM_RELEASE. FALSE with
// ERROR_INVALID_ADDRESS for an address that starts no region,
// ERROR_INVALID_PARAMETER for anything but a whole release.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
}
