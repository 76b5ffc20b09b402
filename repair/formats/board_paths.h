// The paths of the board's own files in its data directory, built once when
// the data directory is known, and the paths of an area's .DIR and the .NEW
// and .OLD beside it. The names are spelt as the run has always opened
// them: FBASES.DAT in capitals, extended.dat, extended.new and extended.old
// in lower case (a name is looked up ignoring case; a rename keeps the
// spelling on disk).
#pragma once

#include "repair/formats/records.h"
#include "repair/formats/text_buffer.h"

namespace repair {

inline constexpr char journal_name[] = "veltrask.jnl";
inline constexpr char journal_draft_name[] = "veltrask.jnd";

struct board_paths {
    path_buffer data_dir;  // a plain prefix: each path below is it and a file name
    path_buffer folder;    // the data directory itself ("." in it), to stat or to watch
    path_buffer fbases;
    path_buffer extended;
    path_buffer extended_new;
    path_buffer extended_old;
    path_buffer journal;        // the swap journal, once committed
    path_buffer journal_draft;  // its draft, while the scan writes it
};

// One of the board's files, for the passes that read one or another of
// them (a check of the backups reads extended.old).
using board_file = path_buffer board_paths::*;

// The board's paths under `data_dir`. A path longer than 127 characters
// goes to the long-path refusal.
board_paths board_paths_of(const char* data_dir);

// An area's .DIR and the files the run puts beside it.
struct area_file_paths {
    path_buffer dir;
    path_buffer fresh;   // .NEW, the repaired .DIR
    path_buffer backup;  // .OLD, the .DIR before the last repair
};

// The files of `area`, whose `dir_name` area_dir_name has made plain: in
// its own directory when it has one, else in the data directory.
area_file_paths area_files_of(area_record& area, const char* dir_name, const board_paths& board);

}  // namespace repair
