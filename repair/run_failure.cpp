/*
 * Ends a run that has not yet replaced a file: each failure shows its reason and then goes through
 * end_before_replacing, whose closing message would be untrue after the first rename.
 */
#include "repair/run_failure.h"

#include "platform/file_services.h"
#include "repair/path_buffer.h"
#include "screen/screen.h"

namespace repair {
namespace {

// `format` must hold exactly one %s, which takes the path.
[[noreturn]] void fail_before_replacing(const char* format, const char* path) {
    path_buffer message;
    format_message(message, format, path);
    end_before_replacing(message.text);
}

}  // namespace

void end_before_replacing(const char* reason) {
    screen::show_message(reason, screen::message_show, 0);
    screen::show_message("No file has been replaced.  Aborting...", screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

void fail_reading(const char* path) { fail_before_replacing("Error reading \"%s\".", path); }

void fail_writing(const char* path) { fail_before_replacing("Error writing \"%s\".", path); }

// The path start gets a row of its own, passed on as the reason without being formatted, so a
// percent sign in it is not expanded here.
void refuse_long_path(const char* path_start) {
    screen::show_message("A path would be longer than 127 characters:", screen::message_show, 0);
    end_before_replacing(path_start);
}

}  // namespace repair
