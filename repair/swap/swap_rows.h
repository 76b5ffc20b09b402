// Rows 4 and 5 while files are renamed, by the swap and by the finishing of
// an interrupted swap: "Old File:" and "New File:", each with its path.
#pragma once

namespace repair {

// Shows the two rows' labels.
void show_swap_rows();

// Shows the file that the next rename moves (row 4) and the name it is to
// receive (row 5).
void show_swap_paths(const char* from, const char* to);

}  // namespace repair
