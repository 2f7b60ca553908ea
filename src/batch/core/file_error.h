// The line that tells why a file could not be read, converted or written.
#ifndef PRG2ZARVO_BATCH_CORE_FILE_ERROR_H_
#define PRG2ZARVO_BATCH_CORE_FILE_ERROR_H_

#include <string>
#include <string_view>

namespace prg2zarvo {

// "prg2zarvo: PATH: REASON", without a line end, PATH quoted when it must
// be (see PrintableName).
std::string FormatFileError(std::string_view path, std::string_view reason);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_BATCH_CORE_FILE_ERROR_H_
