// The interactive conversion run: banner, dialogue, one pass over the files.
#ifndef PRG2ZARVO_INTERACTIVE_CONVERSION_RUN_H_
#define PRG2ZARVO_INTERACTIVE_CONVERSION_RUN_H_

namespace prg2zarvo {

class Console;
class FileSystem;

// Runs the conversion on `console` and `files`. Returns the exit status: 0
// after a normal end, 1 after an error report or when the console could not
// be written.
int RunConversion(Console& console, FileSystem& files);

// RunConversion on the process's own console and the real file system.
int RunInteractive();

}  // namespace prg2zarvo

#endif  // PRG2ZARVO_INTERACTIVE_CONVERSION_RUN_H_
