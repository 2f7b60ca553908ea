// Finding a line's row in the statement table fast: the tables worked out
// at compile time from the rows (the rows by the first character of their
// key, the first eight characters of every key, the key starts by their
// first characters and in buckets of a multiplicative hash). Internal to
// the statement table.
#ifndef PRG2ZARVO_STATEMENTS_ROW_DISPATCH_H_
#define PRG2ZARVO_STATEMENTS_ROW_DISPATCH_H_

#include <cstddef>
#include <string_view>

namespace prg2zarvo {
namespace table_rows {

// The index in kRows of the first row whose test passes on `line`.
std::size_t MatchingRowIndex(std::string_view line);

}  // namespace table_rows
}  // namespace prg2zarvo

#endif  // PRG2ZARVO_STATEMENTS_ROW_DISPATCH_H_
