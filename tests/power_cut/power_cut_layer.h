// A power-cut file system behind the POSIX file services' system-call table.
//
// Installed, the layer passes every call on to the entry that was there
// before and tells a disk_model what the call changed below one folder (the
// tree): names made by open(O_CREAT), rename, link and unlink; data written
// and cut; files and folders synced by fsync, and everything by syncfs.
// Starting writeback is not a sync.
//
// Every call that changes or syncs something of the tree is an event,
// numbered from 1 in the order the program makes them. The layer can log
// them ("7 rename DATA/veltrask.jnd -> DATA/veltrask.jnl", one a line) and
// can cut the power as the program enters a chosen event, which is then not
// made: it writes the trees that the cut may leave into fresh folders and
// ends the process at once with cut_exit_code. A cut after the last event
// happens as the process ends.
//
// Settings come from the environment, so that the test that starts the
// program chooses them:
//   VELTRASK_POWER_CUT_ROOT   the tree (absolute); the layer is off without it
//   VELTRASK_POWER_CUT_LOG    a file to log the events to
//   VELTRASK_POWER_CUT_AT     the event to cut at; past the last: as the run ends
//   VELTRASK_POWER_CUT_OUT    the folder for the trees: "synced", "written",
//                             "mixed1", "mixed2", ...
//   VELTRASK_POWER_CUT_MIXES  how many random mixes (default 2)
//   VELTRASK_POWER_CUT_SEED   the first mix's seed (default 1)
//   VELTRASK_POWER_CUT_UNSYNCED  a file to log, one a line, each folder that
//                             still holds an unsynced name change as the
//                             swap journal is committed or deleted
//                             ("12 rename ...: DATA/AREAS/UTILS")
//   VELTRASK_POWER_CUT_DROP   "syncfs", "folder" or "file": syncs of that kind
//                             are made but the model forgets them, to show
//                             that a missing sync is found
//   VELTRASK_POWER_CUT_FILE_BY_FILE  "1": a host that cannot sync a whole
//                             file system (as Windows cannot), so that the
//                             run syncs each new file by itself. The layer
//                             refuses to describe (fstat) a folder of the
//                             tree, which the file-system watch needs.
#pragma once

#include <cstdint>
#include <string>

namespace power_cut {

inline constexpr int cut_exit_code = 99;

struct layer_settings {
    std::string root;
    std::string log;
    long cut_at = 0;  // 0: no cut
    std::string out;
    int mixes = 2;
    std::uint64_t seed = 1;
    std::string dropped;  // "", "syncfs", "folder", "file"
    std::string unsynced;  // where to log folders left unsynced at the journal's commit and removal
    bool file_by_file = false;
};

// The settings from the environment; an empty root when the layer is off.
layer_settings settings_from_environment();

// Reads the tree and puts the layer in front of the table's entries. Ends
// the process with a message on standard error when the settings cannot be
// met.
void install_layer(const layer_settings& settings);

}  // namespace power_cut
