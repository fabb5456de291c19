// Counts the heap allocations of a test program or a bench. Linking
// z80_allocation_counter (or compiling allocation_counter.cpp into the program)
// replaces the global operator new with one that counts every call, so every
// allocation is seen: the program's own and its libraries'.
//
//     EXPECT_EQ(support::AllocationsDuring([] { screen::RefreshListing(); }), 0);
#pragma once

namespace support {

// Calls of operator new so far in this program.
long Allocations();

// Calls of operator new while fn runs.
template <typename F>
long AllocationsDuring(F&& fn) {
    const long before = Allocations();
    fn();
    return Allocations() - before;
}

}  // namespace support
