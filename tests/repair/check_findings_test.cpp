// The first holder that a listing check names for a shared block: the area
// and record of the first record that pointed to it, at the edges of areas,
// after empty areas and in the first area.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "repair/scan/check_findings.h"

namespace repair {
namespace {

// A board: each area's records, each record the block it points to; an
// area without records has an empty .DIR.
using board_blocks = std::vector<std::vector<std::int32_t>>;

// Feeds the board to the findings as the check's scan does (every area's
// start, empty or not, then its records, numbered across the whole scan)
// and gives, for each record that shares an earlier record's block, "area A
// record R: " and the holder named.
std::vector<std::string> shared_block_holders(const board_blocks& board) {
    check_findings findings;
    findings_list list;  // only marks the check as listing; nothing is written to it
    findings.list = &list;
    std::vector<std::string> holders;
    std::int32_t ordinal = 0;
    for (std::size_t area = 0; area < board.size(); ++area) {
        note_area_start(findings, ordinal);
        for (std::size_t record = 0; record < board[area].size(); ++record, ++ordinal) {
            const std::int32_t block = board[area][record];
            if (note_block_reference(findings, block, ordinal))
                holders.push_back("area " + std::to_string(area + 1) + " record " + std::to_string(record + 1) +
                                  ": " + first_holder_of(findings, block));
        }
    }
    return holders;
}

TEST(check_findings, a_shared_block_names_the_area_and_record_of_its_first_holder) {
    struct holder_case {
        const char* what;
        board_blocks board;
        std::vector<std::string> holders;
    };
    // Last, two whose holder is the scan's first record, where a search that
    // stops one area early finds no area at all.
    const holder_case cases[] = {
        {"the first record of the area after an empty one",
         {{1}, {}, {2, 3}, {2}},
         {"area 4 record 1: area 3 record 1"}},
        {"the first record of its own area, later in that area",
         {{0}, {7, 8, 7}},
         {"area 2 record 3: area 2 record 1"}},
        {"a record in the middle of an area, named by each later record",
         {{0, 9, 1}, {}, {9}, {9}},
         {"area 3 record 1: area 1 record 2", "area 4 record 1: area 1 record 2"}},
        {"the first record of the board, and the last of an area",
         {{4, 6}, {6, 4}},
         {"area 2 record 1: area 1 record 2", "area 2 record 2: area 1 record 1"}},
        {"the first record of the area after the two empty areas the board begins with",
         {{}, {}, {5}, {}, {5}},
         {"area 5 record 1: area 3 record 1"}},
    };
    for (const holder_case& c : cases) EXPECT_EQ(shared_block_holders(c.board), c.holders) << c.what;
}

}  // namespace
}  // namespace repair
