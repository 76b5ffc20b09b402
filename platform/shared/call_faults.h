// The counting and failing behind each platform's system-call seam: every
// call of the layer is counted, and a test can make the Nth call of a kind
// and those after it (or only that one) fail with a chosen error.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace platform::shared {

// Calls may come from several threads at once (the flushes of sync_files
// on Windows); tests inject and reset while no call is made.
template <std::size_t Kinds>
class call_faults {
public:
    // Counts a call of kind `which`; true, after `set_error` has been given
    // the chosen error (to put where the platform keeps its last error),
    // when it is to fail.
    template <typename SetError>
    bool fails(std::size_t which, SetError set_error) {
        injection& state = injections_[which];
        const int call = state.calls.fetch_add(1, std::memory_order_relaxed) + 1;
        int fail_from = state.fail_from.load(std::memory_order_relaxed);
        if (fail_from == 0 || call < fail_from) return false;
        // Of calls that reach a single failure together, one takes it.
        if (state.once && !state.fail_from.compare_exchange_strong(fail_from, 0)) return false;
        set_error(state.error);
        return true;
    }

    // Lets `successes` more calls through, then fails the next one (`once`)
    // or every later one.
    void inject(std::size_t which, int successes, unsigned long error, bool once) {
        injection& state = injections_[which];
        state.once = once;
        state.error = error;
        state.fail_from = state.calls + (successes < 0 ? 0 : successes) + 1;
    }

    int count(std::size_t which) const { return injections_[which].calls; }

    void reset() {
        for (injection& state : injections_) {
            state.calls = 0;
            state.fail_from = 0;
            state.once = false;
            state.error = 0;
        }
    }

private:
    struct injection {
        std::atomic<int> calls = 0;      // made since the last reset
        std::atomic<int> fail_from = 0;  // the call number (counted from 1) that fails first; 0 for none
        bool once = false;
        unsigned long error = 0;
    };
    std::array<injection, Kinds> injections_{};
};

}  // namespace platform::shared
