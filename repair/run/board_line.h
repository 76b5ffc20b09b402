// Which board a run worked on, as this machine names it: "Board:" and the
// data directory after the drive map, made absolute. The board's own paths
// (C:\RG\DATA\) say nothing of which copy a drive map pointed at.
#pragma once

#include "repair/formats/board_paths.h"
#include "repair/formats/text_buffer.h"

namespace repair {

// "Board: /srv/bbs/DATA"; the board's own path where the host cannot say.
void board_line(const board_paths& board, path_buffer& line);

}  // namespace repair
