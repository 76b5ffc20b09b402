// The display's screen on Windows: the process's console (CONOUT$), the
// size of its window, frames through the console renderer, and the cursor
// shown again when the program is interrupted. NO_COLOR draws it in the
// console's own colours (screen_conventions.h).
//
// Without a console (a program started detached, under a service) the final
// screen goes to standard error as plain text, as on POSIX. On Windows a
// console program that Task Scheduler starts may be given a console that
// nobody sees; so wherever standard error is not a console (redirected to a
// file or a pipe, as a scheduled run's log), the record goes there at
// program end as well, after the final frame.
#include <windows.h>

#include <memory>
#include <string>

#include "platform/console/cp437_text.h"
#include "platform/console/display.h"
#include "platform/console/display_device.h"
#include "platform/console/screen_conventions.h"
#include "platform/console/win32_console_renderer.h"

namespace console::display_device {
namespace {

struct console_state {
    HANDLE output = INVALID_HANDLE_VALUE;
    std::unique_ptr<win32_console_renderer> renderer;
};

console_state the_console;

// The renderer as the control handler sees it (another thread); nullptr when
// there is nothing to restore.
win32_console_renderer* volatile interrupted_renderer = nullptr;

// Ctrl+C, Ctrl+Break, a closed console: the cursor is shown again, and the
// next handler (in the end the system's, which ends the process) decides.
BOOL WINAPI restore_cursor_on_interrupt(DWORD) {
    if (win32_console_renderer* renderer = interrupted_renderer) renderer->restore_cursor();
    return FALSE;
}

bool standard_error_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void write_standard_error(const std::string& text) {
    const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
    std::size_t sent = 0;
    while (sent < text.size()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - sent, 1u << 20));
        if (!WriteFile(errors, text.data() + sent, piece, &written, nullptr) || written == 0) return;
        sent += written;
    }
}

}  // namespace

bool open(int* columns, int* rows) {
    const HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) return false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) {
        CloseHandle(output);
        return false;
    }
    // The window, not the whole buffer: what the user sees.
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (width > 0 && height > 0) {
        *columns = width;
        *rows = height;
    }
    the_console.output = output;
    // Without colours, the console's own attribute as the program found it.
    const int plain_attribute = colours_wanted() ? -1 : info.wAttributes;
    the_console.renderer = std::make_unique<win32_console_renderer>(
        output, COORD{info.srWindow.Left, info.srWindow.Top}, plain_attribute);
    interrupted_renderer = the_console.renderer.get();
    SetConsoleCtrlHandler(restore_cursor_on_interrupt, TRUE);
    return true;
}

void show_frame(const cell_grid& grid) {
    if (the_console.renderer) the_console.renderer->render(grid);
}

void show_final_frame(const cell_grid& grid) {
    if (!the_console.renderer) return;
    // A console the program never drew on is left as it was.
    if (the_console.renderer->drawn() || grid.generation() != 0) the_console.renderer->finish(grid);
    interrupted_renderer = nullptr;
    if (!standard_error_is_console()) write_screen_record(grid);
}

void release() {
    interrupted_renderer = nullptr;
    SetConsoleCtrlHandler(restore_cursor_on_interrupt, FALSE);
    the_console.renderer.reset();
    if (the_console.output != INVALID_HANDLE_VALUE) CloseHandle(the_console.output);
    the_console.output = INVALID_HANDLE_VALUE;
}

// UTF-8 with Windows line ends, as a log file on Windows is read.
void write_screen_record(const cell_grid& grid) {
    write_standard_error(screen_record(grid, display_record_heading(), display_record_closing(), true, "\r\n"));
}

void ring_bell() {
    if (the_console.output == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteConsoleW(the_console.output, L"\a", 1, &written, nullptr);
}

}  // namespace console::display_device
