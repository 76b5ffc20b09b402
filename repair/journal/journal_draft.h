// The draft of the swap journal as the repair's scan writes it:
// EXTENDED.DAT's entry first, then each .DIR the scan read, once, however
// many area records name it.
#pragma once

#include "platform/file_services.h"
#include "repair/formats/board_paths.h"
#include "repair/formats/text_buffer.h"
#include "repair/journal/swap_journal.h"

namespace repair {

// Creates the draft (`journal`) with its first entry: the board's
// EXTENDED.DAT as stamped when it was opened, swapped before any area, with
// `extended_new_path` as its new file.
// A failed step of the journal is returned for the caller to end the run
// with; a failed stamp or spelling of EXTENDED.DAT ends it as a read error.
[[nodiscard]] journal_result begin_journal(journal_file& journal, const board_paths& board,
                                           const platform::file_stamp& extended_stamp,
                                           const path_buffer& extended_new_path);

}  // namespace repair
