// The counting and failing behind each platform's system-call seam: every
// call of the layer is counted, and a test can make the Nth call of a kind
// and those after it (or only that one) fail with a chosen error.
#pragma once

#include <array>
#include <cstddef>

namespace platform::shared {

template <std::size_t Kinds>
class call_faults {
public:
    // Counts a call of kind `which`; true, after `set_error` has been given
    // the chosen error (to put where the platform keeps its last error),
    // when it is to fail.
    template <typename SetError>
    bool fails(std::size_t which, SetError set_error) {
        injection& state = injections_[which];
        ++state.calls;
        if (state.fail_from == 0 || state.calls < state.fail_from) return false;
        if (state.once) state.fail_from = 0;
        set_error(state.error);
        return true;
    }

    // Lets `successes` more calls through, then fails the next one (`once`)
    // or every later one.
    void inject(std::size_t which, int successes, unsigned long error, bool once) {
        injection& state = injections_[which];
        state.fail_from = state.calls + (successes < 0 ? 0 : successes) + 1;
        state.once = once;
        state.error = error;
    }

    int count(std::size_t which) const { return injections_[which].calls; }

    void reset() { injections_ = {}; }

private:
    struct injection {
        int calls = 0;      // made since the last reset
        int fail_from = 0;  // the call number (counted from 1) that fails first; 0 for none
        bool once = false;
        unsigned long error = 0;
    };
    std::array<injection, Kinds> injections_{};
};

}  // namespace platform::shared
