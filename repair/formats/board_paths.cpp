/*
 * Builds full paths by plain joining, so a data directory that is not empty must already end in
 * its separator.
 */
#include "repair/formats/board_paths.h"

#include "repair/formats/area_paths.h"

namespace repair {

board_paths board_paths_of(const char* data_dir) {
    board_paths board;
    join_path(board.data_dir, {data_dir});
    // "DATA\" gives "DATA\." and an empty prefix gives ".", a folder in both cases.
    join_path(board.folder, {data_dir, "."});
    join_path(board.fbases, {data_dir, "FBASES.DAT"});
    join_path(board.extended, {data_dir, "extended.dat"});
    join_path(board.extended_new, {data_dir, "extended.new"});
    join_path(board.extended_old, {data_dir, "extended.old"});
    join_path(board.journal, {data_dir, journal_name});
    join_path(board.journal_draft, {data_dir, journal_draft_name});
    return board;
}

area_file_paths area_files_of(area_record& area, const char* dir_name, const board_paths& board) {
    area_file_paths files;
    // Built first, since both paths below are copies of it with the tail replaced.
    area_dir_path(files.dir, area, dir_name, board.data_dir.text);
    files.backup = beside_dir(files.dir, ".OLD");
    files.fresh = beside_dir(files.dir, ".NEW");
    return files;
}

}  // namespace repair
