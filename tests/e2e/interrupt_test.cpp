// Interrupts of a real run, delivered by strace at an exact system call:
// SIGINT, SIGTERM or SIGHUP before the swap end the run through the message
// area with 255 and leave the board as it was, on a terminal and, as a
// scheduled job sees it, on standard error; one that comes during the swap
// waits, and the run completes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/repair_checks.h"
#include "tests/e2e/second_runs.h"
#include "tests/e2e/traced_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char interrupted[] = "Interrupted.";
const char renaming[] = "Renaming files...";

// The scan's read of the .DIR of the second non-empty area: the scan is then
// under way, with a .NEW written.
std::string second_area_dir(const sample::sample_bbs& bbs) {
    int non_empty = 0;
    for (const sample::sample_area& area : bbs.areas)
        if (!bbs.bytes_of(area.dir_file).empty() && ++non_empty == 2) return area.dir_name + ".DIR>";
    ADD_FAILURE() << "no second area with records";
    return "";
}

struct interrupt_case {
    const char* name;
    const char* signal;
    std::string syscall;  // "read": the scan's read of the second area's .DIR; "fcntl": the board lock
    bool without_terminal;
    std::vector<std::string> messages;
};

class interrupted_run : public ::testing::TestWithParam<veltrask_build> {
protected:
    temp_dir temp;
};

TEST_P(interrupted_run, before_the_swap_ends_with_its_message_and_leaves_the_board_as_it_was) {
    ASSERT_EQ(strace_problem(), "");
    const interrupt_case cases[] = {
        {"SIGINT during the scan", "SIGINT", "read", false, {interrupted, nothing_replaced_line}},
        {"SIGHUP at the board lock, before the scan", "SIGHUP", "fcntl", false, {interrupted, nothing_replaced_line}},
        {"SIGTERM during the sync before the swap", "SIGTERM", "syncfs", false,
         {renaming, interrupted, nothing_replaced_line}},
        {"SIGINT during the sync, without a terminal", "SIGINT", "syncfs", true,
         {renaming, interrupted, nothing_replaced_line}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const interrupt_case& c = cases[i];
        SCOPED_TRACE(c.name);
        const sample::sample_bbs bbs = make_sample(temp.path() / ("b" + std::to_string(i)), small_tree_options(13));
        traced_request request;
        request.build = &GetParam();
        request.bbs = &bbs;
        int call = 1;
        if (c.syscall == "read" || c.syscall == "fcntl") {
            const pristine_copy pristine(bbs, temp.path() / "pristine");
            // The board lock is the one byte-range lock at 1 GiB.
            const std::string text = c.syscall == "read" ? second_area_dir(bbs) : "1073741824";
            call = first_call_naming(GetParam(), bbs, temp.path() / "calls.log", c.syscall, text);
            ASSERT_GT(call, 0) << "no " << c.syscall << " holding " << text;
            pristine.restore();
        }
        request.strike_at = strike{c.syscall, std::string("signal=") + c.signal, call};
        request.without_terminal = c.without_terminal;

        const pty_result result = run_traced(request);

        EXPECT_TRUE(result.exited && result.exit_code == 255) << result.describe();
        const auto screen = screen_after(result);
        if (c.without_terminal) {
            // The final screen, as plain text (after strace's own notes):
            // the messages end it, with the exit code below them.
            std::string tail;
            for (const std::string& message : c.messages) tail += message + "\n";
            tail += "Board: " + (bbs.root / bbs.data_folder).string() + "\n";
            tail += "Exit code 255: the run failed, as the lines above say.\n";
            EXPECT_THAT(result.stderr_bytes, ::testing::EndsWith(tail));
            EXPECT_THAT(result.stderr_bytes, ::testing::HasSubstr("VELTRASK v1.00" + std::string(1, GetParam().letter) +
                                                                  " \u2219 Morvandel\n"));
        } else {
            expect_messages(*screen, c.messages, 11 + static_cast<int>(c.messages.size()));
            EXPECT_EQ(screen->row_text(0), row_text(banner_text(GetParam().letter)));
        }
        expect_originals_untouched(bbs);
    }
}

TEST_P(interrupted_run, during_the_swap_waits_for_the_run_to_complete) {
    ASSERT_EQ(strace_problem(), "");
    const sample::sample_bbs bbs = make_sample(temp.path() / "bbs", small_tree_options(13));
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
        SCOPED_TRACE(signal);
        const pristine_copy pristine(bbs, temp.path() / "pristine");
        traced_request request;
        request.build = &GetParam();
        request.bbs = &bbs;
        request.strike_at = strike{"renameat2", std::string("signal=") + signal, 2};
        const pty_result result = run_traced(request);
        expect_complete_run(result, bbs, expectation);
        pristine.restore();
    }
}

INSTANTIATE_TEST_SUITE_P(builds, interrupted_run, ::testing::ValuesIn(veltrask_builds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
