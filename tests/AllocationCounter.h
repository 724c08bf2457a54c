#pragma once

#include <cstddef>

// Counts calls of the global operator new made by the calling thread while a
// ScopedAllocationCount is alive, so a test can prove that a code path
// allocates nothing. Other threads (JUCE's message thread, timers) are not counted.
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
