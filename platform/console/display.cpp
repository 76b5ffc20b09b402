// The process's one grid and the platform's screen under it: the frame
// limit, and the final frame (or the plain-text record) at program end. The
// screen itself is the platform's (display_device.h).
#include "platform/console/display.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/console/display_device.h"
#include "platform/file_services.h"

namespace console {
namespace {

constexpr int default_columns = 80;
constexpr int default_rows = 25;
constexpr int largest_side = 255;  // screen positions are 8-bit
// About 30 frames a second: a million progress updates cost a few hundred frames.
constexpr auto frame_interval = std::chrono::milliseconds(33);

struct display_state {
    std::unique_ptr<cell_grid> grid;
    bool has_screen = false;  // the platform's screen shows the grid
    bool attached = false;    // made by display_open: shows itself at program end
    bool closed = false;
    bool end_actions_registered = false;
    bool frame_composed = false;
    std::chrono::steady_clock::time_point last_frame{};
    std::string record_heading;
    std::string (*record_closing)(int exit_code) = nullptr;
};

display_state the_display;

// The time for the frame limit. A change of the grid asks for it every time,
// up to a million times a second, and a precise clock can cost more than the
// change itself (in a virtual machine especially); a clock of a few
// milliseconds' resolution is plenty for frames 33 ms apart.
std::chrono::steady_clock::time_point frame_clock_now() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return std::chrono::steady_clock::time_point(std::chrono::seconds(now.tv_sec) +
                                                     std::chrono::nanoseconds(now.tv_nsec));
#endif
    return std::chrono::steady_clock::now();
}

void register_end_actions() {
    if (the_display.end_actions_registered) return;
    the_display.end_actions_registered = true;
    platform::at_program_end(display_close);
    // Also when the process ends without end_program; display_close runs once.
    std::atexit(display_close);
}

int clamped_side(int side, int fallback) {
    if (side <= 0) return fallback;
    return std::min(side, largest_side);
}

// Every frame composed counts towards the limit, also one that found no cell
// to send: composing is a pass over the whole grid, and a run can change the
// grid a million times without changing what it shows (the same text
// written again where it stands).
void send_frame(std::chrono::steady_clock::time_point now) {
    display_device::show_frame(*the_display.grid);
    the_display.frame_composed = true;
    the_display.last_frame = now;
}

bool renders() { return the_display.has_screen && !the_display.closed; }

}  // namespace

void display_open() {
    if (the_display.grid) return;
    int columns = default_columns;
    int rows = default_rows;
    the_display.has_screen = display_device::open(&columns, &rows);
    the_display.grid = std::make_unique<cell_grid>(clamped_side(columns, default_columns),
                                                   clamped_side(rows, default_rows));
    the_display.attached = true;
    the_display.closed = false;
    register_end_actions();
}

void display_open_detached(int columns, int rows, std::uint8_t attribute) {
    if (the_display.attached) display_close();
    if (the_display.has_screen) display_device::release();
    the_display.has_screen = false;
    the_display.attached = false;
    the_display.closed = false;
    the_display.frame_composed = false;
    the_display.grid = std::make_unique<cell_grid>(clamped_side(columns, 1), clamped_side(rows, 1), attribute);
}

cell_grid& display_grid() {
    if (!the_display.grid) display_open();
    return *the_display.grid;
}

bool display_has_screen() {
    if (!the_display.grid) display_open();
    return the_display.has_screen;
}

void display_changed() {
    if (!renders()) return;
    const auto now = frame_clock_now();
    // The first frame goes at once; later ones (also after a failed write) wait their turn.
    if (the_display.frame_composed && now - the_display.last_frame < frame_interval) return;
    send_frame(now);
}

void display_flush() {
    if (renders()) send_frame(frame_clock_now());
}

void display_set_record_heading(std::string_view line) { the_display.record_heading = line; }

void display_set_record_closing(std::string (*closing)(int exit_code)) { the_display.record_closing = closing; }

std::string display_record_closing() {
    const int exit_code = platform::program_exit_code();
    if (the_display.record_closing == nullptr || exit_code < 0) return {};
    return the_display.record_closing(exit_code);
}

const std::string& display_record_heading() { return the_display.record_heading; }

void display_close() {
    if (!the_display.attached || the_display.closed || !the_display.grid) return;
    the_display.closed = true;
    if (the_display.has_screen)
        display_device::show_final_frame(*the_display.grid);
    else
        display_device::write_screen_record(*the_display.grid);
}

}  // namespace console
