// The check's observer: each finding counted in the check's findings, and,
// for a listing check, a line of the list (repair/findings/findings_list.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "repair/findings/findings_list.h"
#include "repair/scan/check_findings.h"
#include "repair/scan/scan_observer.h"

namespace repair {

class findings_observer final : public scan_observer {
public:
    explicit findings_observer(check_findings& findings);

    void area_start(const scanned_area& area) override;
    void stray_new(const char* path) override;
    void dir_missing(const char* dir_path) override;
    void dir_shared(const char* dir_path, std::int32_t first_area) override;
    void block_outside(const scanned_record& record, std::int32_t index) override;
    void block_referenced(const scanned_record& record, std::int32_t index) override;
    void part_record(const char* dir_path, std::size_t size) override;
    void long_records(const char* dir_path) override;
    void difference(const char* file) override;
    // A check that asks only whether there is a difference has its answer.
    bool seen_enough() const override;

private:
    bool listing() const { return findings_.list != nullptr; }
    // A listing check's line for the area being scanned; `record` nullptr
    // for a finding of the .DIR or of the file beside it.
    void list_area_finding(finding_kind kind, const char* path, const scanned_record* record,
                           std::string_view detail);

    check_findings& findings_;
    scanned_area area_;
};

}  // namespace repair
