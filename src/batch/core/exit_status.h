// The exit statuses of the batch front end.
#ifndef PRG2ZARVO_BATCH_CORE_EXIT_STATUS_H_
#define PRG2ZARVO_BATCH_CORE_EXIT_STATUS_H_

namespace prg2zarvo {

inline constexpr int kExitOk = 0;
// Some file failed or was not overwritten, or an output of the run as a
// whole (a manifest, the review site, a report, standard output) was lost.
inline constexpr int kExitSomeFileFailed = 1;
inline constexpr int kExitUsage = 2;

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_EXIT_STATUS_H_
