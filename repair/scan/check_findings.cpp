/*
 * Tracks which blocks records point to and, for a listing check, names a block's first holder by
 * searching area_starts, which must therefore be filled in ascending order.
 */
#include "repair/scan/check_findings.h"

#include <algorithm>
#include <string>

namespace repair {

bool note_block_reference(check_findings& findings, std::int32_t index, std::int32_t ordinal) {
    if (index < 0) return false;
    const auto at = static_cast<std::size_t>(index);
    // A first reference to block 7 grows the vectors to 8 entries, the skipped ones unset.
    if (at >= findings.referenced.size()) {
        findings.referenced.resize(at + 1);
        findings.referenced_again.resize(at + 1);
        if (findings.list != nullptr) findings.first_holder.resize(at + 1);
    }
    if (!findings.referenced[at]) {
        findings.referenced[at] = true;
        if (findings.list != nullptr) findings.first_holder[at] = ordinal;
        return false;
    }
    // Three references to one block add 1 to shared_blocks, yet the second and third both return
    // true.
    if (!findings.referenced_again[at]) {
        findings.referenced_again[at] = true;
        ++findings.shared_blocks;
    }
    return true;
}

void note_area_start(check_findings& findings, std::int32_t ordinal) { findings.area_starts.push_back(ordinal); }

std::string first_holder_of(const check_findings& findings, std::int32_t index) {
    const std::int32_t ordinal = findings.first_holder.at(static_cast<std::size_t>(index));
    // The last area that begins at or before it: an empty area begins where
    // the next one does and holds none of its records.
    const auto after = std::upper_bound(findings.area_starts.begin(), findings.area_starts.end(), ordinal);
    // With area_starts 0, 5, 5 and ordinal 6, this is 3 and the last start is 5, which gives "area
    // 3 record 2".
    const auto area = after - findings.area_starts.begin();
    return "area " + std::to_string(area) + " record " + std::to_string(ordinal - *(after - 1) + 1);
}

}  // namespace repair
