// What the system lets the process use, for a program that sizes its work
// to it rather than failing part way.
#ifndef PRG2ZARVO_PLATFORM_PROCESS_LIMITS_H_
#define PRG2ZARVO_PLATFORM_PROCESS_LIMITS_H_

#include <cstddef>

namespace prg2zarvo {

// How many files the process may hold open at once; 0 when it cannot tell
// of a limit.
std::size_t OpenFileLimit();

// Lets the process hold as many files open as the system allows it to ask
// for (the soft limit raised to the hard one), for a run that holds one
// lock for each directory it writes into.
void RaiseOpenFileLimit();

// How many bytes of address space the process may take (its code, its
// memory, the stacks of its threads); 0 when it cannot tell of a limit.
std::size_t AddressSpaceLimit();

// Keeps the memory allocator to at most `pools` pools of its own for the
// threads to allocate from, where it makes one per thread that finds the
// others busy and reserves much address space for each: a process held to
// an address-space limit then runs out of it only for what it holds.
void LimitAllocatorPools(int pools);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_PROCESS_LIMITS_H_
