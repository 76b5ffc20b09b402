// The status file stays open and is read again from offset 0 each time,
// which makes the kernel produce fresh figures.
#include "bench/memory_sampler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {
namespace {

// The number after `field` ("VmHWM:") in a status text, in kB; -1 when absent.
long field_kib(const char* text, const char* field) {
    const char* at = std::strstr(text, field);
    if (at == nullptr) return -1;
    return std::strtol(at + std::strlen(field), nullptr, 10);
}

}  // namespace

memory_sampler::memory_sampler(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    status_fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    sample();
}

memory_sampler::~memory_sampler() {
    if (status_fd_ >= 0) close(status_fd_);
}

void memory_sampler::sample_when_due() {
    if (std::chrono::steady_clock::now() - last_ >= interval) sample();
}

void memory_sampler::sample() {
    last_ = std::chrono::steady_clock::now();
    if (status_fd_ < 0) return;
    char text[4096];
    const ssize_t got = pread(status_fd_, text, sizeof text - 1, 0);
    if (got <= 0) return;
    text[got] = '\0';
    peak_rss_anon_kib_ = std::max(peak_rss_anon_kib_, field_kib(text, "\nRssAnon:"));
    peak_hwm_kib_ = std::max(peak_hwm_kib_, field_kib(text, "\nVmHWM:"));
}

}  // namespace bench
