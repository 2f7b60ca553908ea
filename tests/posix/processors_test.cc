// The processors a process may run on follow its affinity, not the number
// the machine has.
#include "platform/processors.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace prg2zarvo {
namespace {

TEST(Processors, FollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(ProcessorsAvailable(), CPU_COUNT(&all));
  // On one of them only, as `taskset -c N` starts a process.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(ProcessorsAvailable(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace prg2zarvo
