#pragma once
// The heap of a process that owns it: a tool or a benchmark, never a module inside a host, whose
// heap is the host's to set.

namespace app {

// Keeps the memory the process frees for its next allocations instead of handing it back to the
// system (blocks of up to 32 MiB come from the heap, whose top is never trimmed), and lays the
// heap's first 512 MiB out, untouched, as memory the kernel may back with huge pages: a first
// touch then costs one fault per 2 MiB instead of one per 4 KiB page, the fault that a virtual
// machine makes dearest. Memory is taken only as it is touched; where the system offers no huge
// pages, or the heap cannot grow that far at once, the heap stays as it was.
//
// With TArenas::One every thread allocates from that heap too (a thread otherwise gets an arena
// of its own, mapped apart and touched page by page): right for threads that take turns or work
// on their own memory, wrong for two that allocate at the same time all along, which would wait
// for each other's every allocation.
//
// Call at the very start of main, before any thread starts; calling it again changes nothing.
enum class TArenas { PerThread, One };
void ConfigureOwnedHeap(TArenas arenas);

} // namespace app
