// The dialogue that asks for the base name of the program to convert.
#ifndef PRG2ZARVO_INTERACTIVE_DIALOGUE_H_
#define PRG2ZARVO_INTERACTIVE_DIALOGUE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace prg2zarvo {

class Console;

inline constexpr std::string_view kTitleLine = "dBASE III/Clipper To Zarvo Conversion Utility";
inline constexpr std::string_view kCreditsLine = "prg2zarvo: a line-by-line program converter";
inline constexpr std::string_view kDateLine = "May 19 1988";
inline constexpr std::string_view kPrompt = "Enter source file: (do not include .prg extension) :";
inline constexpr std::string_view kRedoFromStart = "Redo from start";
inline constexpr std::size_t kReplyLimit = 255;

// The base name a reply gives: leading blanks, tabs and line feeds skipped;
// a name in double quotes taken up to the closing quote (or the end); any
// other name taken up to the first comma with its trailing blanks removed.
// Nothing but blanks, tabs and line feeds may follow the name. Returns
// nullopt when the reply is refused.
std::optional<std::string> CleanReply(std::string_view reply);

// Writes the prompt and reads replies until one is accepted, writing "Redo
// from start" for each refused one. Returns nullopt when the input ends
// before a reply is complete.
std::optional<std::string> AskBaseName(Console& console);

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_INTERACTIVE_DIALOGUE_H_
