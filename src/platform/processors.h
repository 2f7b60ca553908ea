// The processors this process may run on.
#ifndef PRG2ZARVO_PLATFORM_PROCESSORS_H_
#define PRG2ZARVO_PLATFORM_PROCESSORS_H_

namespace prg2zarvo {

// How many processors the system lets this process run on (fewer than the
// machine has when the process is pinned to some); at least 1.
int ProcessorsAvailable();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_PLATFORM_PROCESSORS_H_
