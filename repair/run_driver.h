// The run from start to exit: screen, banner, locating Renegade's files, the
// version gate, the data files, the area scan and the file replacement.
#pragma once

namespace repair {

struct run_state;

// Opens FBASES.DAT (deny none) and counts its whole area records, and opens
// EXTENDED.DAT (or the file `extended_name` in the data directory: a check
// of the backups reads extended.old) for reading with `extended_sharing`:
// the repair denies others the file, the read-only check shares it.
void open_areas_and_descriptions(run_state& run, int extended_sharing, const char* extended_name = "extended.dat");

// Never returns: the run ends with exit code 0 after the replacement, or in
// the message area with the failure's exit code.
[[noreturn]] void run(int argc, char** argv);

}  // namespace repair
