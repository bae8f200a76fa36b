#pragma once
// Start-up touches a few megabytes of fresh memory: glyph caches, font tables,
// the window's backing store. Each first touch of a 4 KiB page is a page fault,
// and on a virtual machine those faults cost more than the drawing itself.

namespace verdane {

// Grows the heap once by a reserve that the kernel is asked to back with huge
// pages, and serves blocks of up to the reserve's size from the heap, so the
// first frame takes a handful of faults where it took thousands. Call it first
// in main, before any thread starts.
void reserveStartUpHeap();

// Lets the heap give its unused top back to the system as usual again: call it
// once the first frame is drawn. Memory the reserve still holds is returned on
// the next trim.
void endStartUpHeapReserve();

}  // namespace verdane
