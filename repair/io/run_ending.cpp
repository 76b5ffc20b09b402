/*
 * Brings the early endings together in end_run_saying, which shows the reason, then what became of
 * the files, and ends the program. The reading and writing failures first put their cause into
 * words, and the refusal of a path that is too long is installed here as well.
 */
#include "repair/io/run_ending.h"

#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/failure_words.h"
#include "repair/io/space_words.h"
#include "screen/screen.h"

namespace repair {
namespace {

constexpr const char nothing_replaced[] = "No file has been replaced.  Aborting...";

// Declared ahead because the initializer below passes it on before its body appears.
[[noreturn]] void refuse_long_path(const char* path_start);

// Installed before main, so that no path is ever built without it.
[[maybe_unused]] const bool long_path_refusal_installed = (set_long_path_refusal(refuse_long_path), true);

void refuse_long_path(const char* path_start) {
    screen::show_message("A path would be longer than 127 characters:", screen::message_show, 0);
    end_before_replacing(path_start);
}

}  // namespace

void end_run_saying(const char* format, const char* path, const char* last_line, const char* cause) {
    // The reason goes through a path buffer, so the path and the words around it have to fit there
    // together.
    path_buffer reason;
    format_message(reason, format, path);
    // The first message only shows, and its 0 is not the run's exit code; the second one ends the
    // program with 255. Swapped, the reason would never be seen.
    screen::show_message(reason.text, screen::message_show, 0, cause);
    screen::show_message(last_line, screen::message_show_and_end, exit_failed);
    platform::end_program(exit_failed);  // not reached: mode 1 ends the program
}

// The reason is passed as the argument of "%s", so a percent sign inside it is shown as it stands.
void end_before_replacing(const char* reason) { end_run_saying("%s", reason, nothing_replaced); }

void end_before_replacing_because(const char* reason, const char* cause) {
    end_run_saying("%s", reason, nothing_replaced, cause);
}

void end_before_replacing(const char* format, const char* path) { end_run_saying(format, path, nothing_replaced); }

void fail_reading(const char* path, const platform::failure& failure) {
    path_buffer words;
    failure_words(failure, words);
    fail_reading_because(path, words.text);
}

void fail_writing(const char* path, const platform::failure& failure) {
    path_buffer words;
    failure_words(failure, words);
    // Comes after failure_words, which empties the buffer and would wipe out the words for a full
    // disk.
    if (failure.cause == platform::failure_cause::disk_full) disk_full_words(path, words);
    fail_writing_because(path, words.text);
}

void fail_reading_because(const char* path, const char* cause) {
    end_run_saying("Error reading \"%s\".", path, nothing_replaced, cause);
}

void fail_writing_because(const char* path, const char* cause) {
    end_run_saying("Error writing \"%s\".", path, nothing_replaced, cause);
}

void stop_if_interrupted() {
    if (platform::interrupt_requested()) end_before_replacing("Interrupted.");
}


}  // namespace repair
