#include "repair/scan/check_findings.h"

#include <cstring>

namespace repair {

void note_block_reference(check_findings& findings, std::int32_t index) {
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (at >= findings.referenced.size()) {
        findings.referenced.resize(at + 1);
        findings.referenced_again.resize(at + 1);
    }
    if (!findings.referenced[at]) {
        findings.referenced[at] = true;
    } else if (!findings.referenced_again[at]) {
        findings.referenced_again[at] = true;
        ++findings.shared_blocks;
    }
}

void compare_output(check_findings& findings, const void* written, const void* live, std::size_t size,
                    const char* file) {
    if (live != nullptr && std::memcmp(written, live, size) == 0) return;
    if (!findings.would_change) join_path(findings.first_difference, {file});
    findings.would_change = true;
}

}  // namespace repair
