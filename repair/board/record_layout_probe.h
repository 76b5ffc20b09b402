// Which file record layout a forced run reads. A RENEGADE.EXE of a size in
// no table may be one of Renegade's builds from 1999 on, whose file records
// are 148 bytes; reading those as 146 would renumber bytes that are no
// desc_index and lose every description. So before anything is written,
// every .DIR that FBASES.DAT names is read under a shared lock and judged
// by its records' upload dates.
#pragma once

#include "repair/findings/findings_list.h"
#include "repair/state/run_state.h"

namespace repair {

// For a run whose version came from the force argument: 148 bytes when
// every non-empty .DIR reads as 148 bytes (repair/formats/dir_layout.h),
// 146 when none does, and when some
// do and some do not, the run ends with 255, naming one .DIR of each kind,
// before anything is written. A .DIR that will not open is passed over (the
// scan names it when it fails to open it), and so is one too short to hold
// a whole record of either layout, which either layout copies unchanged.
// Any other run keeps 146 bytes and reads nothing. With a list (a listing
// check), every .DIR is read and listed with its record size before a mixed
// board is refused, and the refusal leaves the list complete.
void choose_record_layout(run_state& run, findings_list* list = nullptr);

}  // namespace repair
