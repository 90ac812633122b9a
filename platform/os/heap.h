#pragma once
// The C library's heap, readied for a desktop program's start.
#include <cstddef>

namespace os {

// The first touch of each 4 KiB page of fresh memory is a page fault; on a
// virtual machine each costs 10 to 15 microseconds, so painting a main
// window's 2.7 MB image alone cost about 9 ms of the start. This grows the
// heap once, in one large step, and asks the system to back that region with
// 2 MiB pages where it allows them on request: window images, pictures and
// the start's other large blocks are then served from it, a fault per 2 MiB.
// Freed memory at the top of the heap is kept for reuse rather than handed
// back at once.
//
// Call it first thing in main(). Returns the bytes marked for large pages;
// 0 when nothing was done: a second call, an allocator other than the C
// library's (a sanitizer's), or a heap that cannot grow in place.
std::size_t prepareHeapForStart();

} // namespace os
