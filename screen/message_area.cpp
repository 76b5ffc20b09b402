// show_message and quit_at_row: the message area of rows 11 to 23 and the
// program's two ways out through the screen.
#include <cstdint>

#include "platform/file_services.h"
#include "screen/screen.h"

namespace screen {
namespace {

constexpr std::uint8_t first_message_row = 11;
constexpr std::uint8_t row_after_area = 24;  // message_row when 13 messages stand

// 79 spaces: clears columns 1 to 79 of a message row; column 80 is never cleared.
constexpr const char blank_line[] =
    "                                                                               ";
static_assert(sizeof blank_line - 1 == 79);

std::uint8_t next_message_row = first_message_row;
void (*before_message)() = nullptr;

}  // namespace

void show_message(const char* text, std::uint8_t mode, std::uint8_t exit_code, const char* reason) {
    if (before_message != nullptr) before_message();
    const bool shows = mode == message_show || mode == message_show_and_end || mode == message_open_error;
    const bool with_reason = shows && reason != nullptr && reason[0] != '\0';
    const std::uint8_t rows = with_reason ? 2 : 1;
    if (mode == message_clear || next_message_row == row_after_area ||
        (shows && next_message_row + rows > row_after_area)) {
        for (std::uint8_t row = first_message_row; row < next_message_row; ++row)
            print_at(1, row, light_grey, "%s", blank_line);
        next_message_row = first_message_row;
    }
    // Texts are shown literally, never used as formats.
    if (mode == message_show || mode == message_show_and_end) print_at(1, next_message_row, light_red, "%s", text);
    if (mode == message_open_error) print_at(1, next_message_row, light_red, "Error opening \"%s\".", text);
    if (with_reason) print_at(1, static_cast<std::uint8_t>(next_message_row + 1), light_red, "%s", reason);
    if (mode == message_show || mode == message_show_and_end)
        next_message_row = static_cast<std::uint8_t>(next_message_row + rows);
    if (mode == message_show_and_end || mode == message_open_error) {
        // Mode 1 leaves an empty row below its last one, mode 3 none.
        const int below = mode == message_show_and_end ? next_message_row + 1 : next_message_row + rows;
        set_text_position(1, static_cast<std::uint8_t>(below));
        set_text_colour(light_grey);
        platform::end_program(exit_code);
    }
}

void quit_at_row(std::uint8_t exit_code, std::uint8_t row) {
    set_text_position(1, row);
    set_text_colour(light_grey);
    platform::end_program(exit_code);
}

void set_before_message(void (*draw)()) { before_message = draw; }

std::uint8_t message_row() { return next_message_row; }
void reset_message_row() { next_message_row = first_message_row; }

}  // namespace screen
