// Peak memory of a running process, read from /proc/PID/status: RssAnon (its
// anonymous resident memory: heap, stacks, buffers) and VmHWM (the kernel's
// own high-water mark of its whole resident set, file pages included).
#pragma once

#include <sys/types.h>

#include <chrono>

namespace bench {

class memory_sampler {
public:
    static constexpr std::chrono::milliseconds interval{2};

    explicit memory_sampler(pid_t pid);
    ~memory_sampler();
    memory_sampler(const memory_sampler&) = delete;
    memory_sampler& operator=(const memory_sampler&) = delete;

    // Reads the figures when `interval` has passed since the last reading.
    // A process that has ended has none; it is then a no-op.
    void sample_when_due();

    long peak_rss_anon_kib() const { return peak_rss_anon_kib_; }
    long peak_hwm_kib() const { return peak_hwm_kib_; }

private:
    void sample();

    int status_fd_ = -1;
    std::chrono::steady_clock::time_point last_{};
    long peak_rss_anon_kib_ = 0;
    long peak_hwm_kib_ = 0;
};

}  // namespace bench
