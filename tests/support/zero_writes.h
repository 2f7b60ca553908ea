// A fault no real disk can be made to show on demand: write() taking no
// bytes at all. While a ZeroByteWrites lives, every write() of this test
// binary to a descriptor above the standard streams returns 0.
#ifndef PRG2ZARVO_TESTS_SUPPORT_ZERO_WRITES_H_
#define PRG2ZARVO_TESTS_SUPPORT_ZERO_WRITES_H_

namespace prg2zarvo::test_support {

class ZeroByteWrites {
 public:
  // A writer that keeps trying gets 0 this many times and then a failure
  // (EIO), so that a test of it ends.
  static constexpr int kMostZeros = 100;

  ZeroByteWrites();
  ~ZeroByteWrites();
  ZeroByteWrites(const ZeroByteWrites&) = delete;
  ZeroByteWrites& operator=(const ZeroByteWrites&) = delete;

  // The write() calls caught so far.
  int calls() const;
};

}  // namespace prg2zarvo::test_support

#endif  // PRG2ZARVO_TESTS_SUPPORT_ZERO_WRITES_H_
