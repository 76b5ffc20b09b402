/*
 * Hands the display the first line of the screen's text record, its time taken at the call, and
 * the function that makes the last.
 */
#include <ctime>
#include <string>

#include "platform/console/display.h"
#include "platform/console/local_time.h"
#include "screen/screen.h"

namespace screen {

void head_run_record(const char* program) {
    const std::time_t start = std::time(nullptr);
    console::display_set_record_heading(console::local_time_iso8601(start) + " " + program);
}

void close_run_record_with(std::string (*closing)(int exit_code)) { console::display_set_record_closing(closing); }

}  // namespace screen
