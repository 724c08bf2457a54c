#pragma once

#include <cstddef>

// Counts the heap allocations made by the calling thread while a
// ScopedAllocationCount is alive, so a test can prove that a code path
// allocates nothing: every operator new, and malloc, calloc and realloc, which
// JUCE's HeapBlock, MemoryBlock, Array and MidiMessage call directly (under
// AddressSanitizer or ThreadSanitizer, every allocation their allocator makes).
// Other threads (JUCE's message thread, timers) are not counted.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    // Allocations made by this thread since construction.
    std::size_t count() const;

private:
    std::size_t startCount;
};
