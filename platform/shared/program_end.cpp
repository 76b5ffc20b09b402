// Program end: the streams still open are written out and closed first, as
// the platform's exit does, then the registered actions run and the process
// ends with the exit code.
#include <cstdio>
#include <cstdlib>

#include "platform/file_services.h"
#include "platform/shared/open_streams.h"

namespace platform {

namespace {

// More than the program registers (the screen's final frame); a
// registration beyond it is ignored.
constexpr int most_actions = 8;

void (*actions[most_actions])() = {};
int action_count = 0;
testing::end_handler test_handler = nullptr;
bool ending = false;
int exit_code_given = -1;

}  // namespace

void at_program_end(void (*action)()) {
    if (action == nullptr || action_count >= most_actions) return;
    actions[action_count++] = action;
}

int program_exit_code() { return exit_code_given; }

void end_program(int exit_code) {
    if (exit_code_given < 0) exit_code_given = exit_code & 0xFF;
    shared::close_all_streams();
    if (test_handler != nullptr) {
        test_handler(exit_code);
        std::abort();  // a handler must not return
    }
    // An action that ends the program itself does not start the actions over.
    if (!ending) {
        ending = true;
        for (int i = 0; i < action_count; ++i) actions[i]();
    }
    std::fflush(nullptr);
    std::exit(exit_code & 0xFF);
}

namespace testing {

void set_end_handler(end_handler handler) { test_handler = handler; }

}  // namespace testing

}  // namespace platform
