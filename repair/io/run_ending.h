// The ways a run ends early, each shown in the message area. None returns.
// However a run ends before its swap is committed, the program's end then
// removes the files it wrote (repair/io/files_made.h), leaving the message and
// the exit code as they are. A path of more than 127 characters refuses
// the run here too: these endings are the text buffers' long-path refusal
// from the program's start on.
#pragma once

#include "platform/file_services.h"
#include "repair/io/exit_codes.h"

namespace repair {

// Shows the reason (`format` with one %s, for `path`), then `last_line`
// saying what became of the files, and the run ends with 255. A `cause`
// (why a file could not be read or written) stands on the row after the
// reason, in plain words.
[[noreturn]] void end_run_saying(const char* format, const char* path, const char* last_line,
                                 const char* cause = nullptr);
// Shows the reason, then "No file has been replaced.  Aborting...", and the
// run ends with 255. For failures found before the first rename.
[[noreturn]] void end_before_replacing(const char* reason);
// The same with the reason in `format`, with one %s for `path`.
[[noreturn]] void end_before_replacing(const char* format, const char* path);
// The same with `cause` on the row after the reason, as with end_run_saying.
[[noreturn]] void end_before_replacing_because(const char* reason, const char* cause);
// "Error reading "<path>".", the reason on the next row, and the run ends
// with 255; nothing has been replaced. The reason is `failure`: by default
// the one the file services noted last, that of the call that just failed.
[[noreturn]] void fail_reading(const char* path, const platform::failure& failure = platform::last_failure());
// "Error writing "<path>".", and the rest as fail_reading.
[[noreturn]] void fail_writing(const char* path, const platform::failure& failure = platform::last_failure());
// The same where no call of the file services failed, with the run's own
// words for why.
[[noreturn]] void fail_reading_because(const char* path, const char* cause);
[[noreturn]] void fail_writing_because(const char* path, const char* cause);
// When an interrupt (Ctrl+C, termination, a closed terminal) was requested,
// shows "Interrupted." and ends the run as end_before_replacing does; else
// returns. Asked at the run's safe points before its swap.
void stop_if_interrupted();

}  // namespace repair
