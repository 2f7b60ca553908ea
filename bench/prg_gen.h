// Seeded generator of program text for the benchmarks: ordinary dBASE III /
// Clipper programs, and single lines made to be slow.
//
// The same seed and size always give the same bytes, on any machine: the
// generator uses its own random number generator and no standard
// distribution.
#ifndef PRG2ZARVO_BENCH_PRG_GEN_H_
#define PRG2ZARVO_BENCH_PRG_GEN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prg2zarvo::bench {

// splitmix64: small, fast, and fully specified here.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A number from 0 to n - 1 (n > 0).
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  // True with probability percent / 100.
  bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }

 private:
  std::uint64_t state_;
};

// What the generated text is made to be like.
enum class Profile {
  // Like the programs people wrote: mostly lines the converter copies as
  // they stand (comments, empty lines, assignments, branches, screen output
  // without a rule's key), about one line in five that the line scan cannot
  // rule out, and one in fifteen that a rule changes; lines of about 37
  // bytes, indented with blanks or tabs.
  kRealLike,
  // Crowded with the rules' keys: about two lines in five are changed. The
  // text the benchmarks were first calibrated on.
  kAdversarial,
};

// The command-line name of a profile ("real", "adversarial").
std::string_view ProfileName(Profile profile);
// Parses a command-line name; false when unknown.
bool ParseProfile(std::string_view name, Profile* profile);

// Writes ordinary program text in chunks: procedures with mixed indentation,
// comments, screen and table statements, loops and branches, function calls
// with and without the keys of the in-line rewrites, code page 437 box
// drawing and accented letters, CR LF line ends.
class ProgramGenerator {
 public:
  explicit ProgramGenerator(std::uint64_t seed, Profile profile = Profile::kRealLike);

  // Appends whole lines (each ended by CR LF) to `out` until at least
  // `min_bytes` were appended; returns the number appended.
  std::size_t AppendLines(std::string& out, std::size_t min_bytes);

 private:
  void AppendProcedure(std::string& out);
  void AppendBlock(std::string& out, int depth);
  void AppendSimpleStatement(std::string& out);
  void AppendCondition(std::string& out);
  void AppendExpression(std::string& out);
  void StartLine(std::string& out);
  void EndLine(std::string& out);
  void AppendTail(std::string& out);
  std::string_view Pick(const std::string_view* items, std::size_t count);
  // The real-like profile.
  void AppendRealProcedure(std::string& out);
  void AppendRealBlock(std::string& out, int depth);
  void AppendRealStatement(std::string& out);
  void AppendRealExpression(std::string& out);
  void AppendRealCondition(std::string& out);
  void AppendRealComment(std::string& out);

  Random random_;
  Profile profile_;
  int depth_ = 0;
  int indent_unit_ = 3;
  bool tabs_ = false;
  long procedure_count_ = 0;
};

// Program text of at least `size` bytes (whole lines) for `seed`.
std::string OrdinaryText(std::uint64_t seed, std::size_t size,
                         Profile profile = Profile::kRealLike);

// The lines made to be slow, each a single line of about `size` bytes.
enum class SlowLine {
  kLeadingBlanks,    // blanks, then a statement with a PICTURE clause
  kPictureNines,     // PICTURE followed by 9s
  kPictureBangs,     // PICTURE followed by !s
  kPictureDecimal,   // PICTURE followed by 9s, a point and 9s
  kReplicateCommas,  // REPLICATE( followed by commas
  kColourLetters,    // SET COLOR TO followed by colour letters
};
inline constexpr SlowLine kSlowLines[] = {
    SlowLine::kLeadingBlanks,  SlowLine::kPictureNines,    SlowLine::kPictureBangs,
    SlowLine::kPictureDecimal, SlowLine::kReplicateCommas, SlowLine::kColourLetters,
};

// The command-line name of a kind ("blanks", "picture9", ...).
std::string_view SlowLineName(SlowLine kind);
// Parses a command-line name; false when unknown.
bool ParseSlowLine(std::string_view name, SlowLine* kind);

// One slow line of `size` bytes (without its line end) for `seed`.
std::string MakeSlowLine(SlowLine kind, std::size_t size, std::uint64_t seed);

// Parses a byte count with an optional K, M or G suffix (powers of 1024);
// false when malformed.
bool ParseSize(std::string_view text, std::size_t* size);

}  // namespace prg2zarvo::bench

#endif  // PRG2ZARVO_BENCH_PRG_GEN_H_
