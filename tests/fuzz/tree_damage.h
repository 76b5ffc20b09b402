// A generated Renegade tree held in memory, damaged as a fuzz input says, and
// written into a folder for one run.
//
// An input is a count byte N, then N operations of 8 bytes each, then a
// payload of raw bytes that the splicing operations copy from:
//
//     operation: code (1 byte), target (1), offset (2, little-endian), value (4, little-endian)
//
// A count larger than the operations that fit is cut to those. Fixed-size
// operations keep the meaning of every later one when libFuzzer changes a
// byte, and the payload after them can grow or shrink without moving them.
//
// `target` names a file (taken modulo the number of file slots, see
// `file_slot`); `offset` and `value` are read by each operation as described
// beside its code below: byte overwrites, cuts, raw splices,
// length bytes past their fields, special desc_index values, flipped area
// flags, a data directory of up to exactly 40 characters, area paths of up
// to the longest that FBASES.DAT can hold, DOS-form paths through a mapped
// drive, the Renegade version, removed, blocked or read-only files, the
// force argument or the undo's, whole files from the payload, and journals
// whose damage gets past their checksums or whose paths reach the
// 127-character limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/file_tree.h"
#include "tools/sample_bbs.h"

namespace fuzz {

// The drive letter that the fuzz target maps to the tree's root, for paths
// in DOS form ("C:\DATA\").
inline constexpr char tree_drive = 'C';

// The files an operation can name, whether or not the tree holds them yet.
// tree_of makes the slots in this order, one of each of the first eight,
// then a .DIR, .OLD and .NEW for each area in FBASES.DAT order: target 8 is
// the first area's .DIR, 11 the second's.
enum class file_role : std::uint8_t {
    exe,            // RENEGADE.EXE: only its size matters
    dat,            // RENEGADE.DAT
    fbases,         // FBASES.DAT
    extended,       // EXTENDED.DAT
    extended_old,   // extended.old
    extended_new,   // extended.new
    journal,        // veltrask.jnl, the swap journal an interrupted run leaves
    journal_draft,  // veltrask.jnd
    dir,            // an area's .DIR
    dir_old,        // its .OLD
    dir_new,        // its .NEW
};

struct file_slot {
    file_role role;
    int area = -1;     // for the three area roles: the area's index in FBASES.DAT as generated
    std::string path;  // relative to the root, in generic form
};

// The operation codes (taken modulo code_count) and what each does.
enum op_code : std::uint8_t {
    overwrite_byte,  // the byte at offset (modulo the size) becomes the low byte of value
    cut,             // cut to value modulo (size + 1) bytes; odd offset: cut that many off the end
    splice_over,     // a payload slice (value: start, length) written over the file at offset
    splice_insert,   // the same slice inserted at offset
    length_byte,     // a pstring's length byte, the field chosen by the file's kind and offset
                     // (in a file record: the name, or with offset's top bit the upload date)
    set_desc_index,  // a file record's desc_index, chosen by offset, to a special value
    flip_flags,      // an area's flags xor the low byte of value (0: the own-directory bit)
    long_data_dir,   // the data folder moved to one named by 36 to 40 characters
    long_area_path,  // an area moved to its own folder with the longest names FBASES.DAT holds
    dos_form,        // the data directory and the own-directory areas as C:\...\ paths
    exe_size,        // RENEGADE.EXE of a known or unknown size
    remove_file,     // the file is not written
    put_token,       // a path-like token written at offset
    block_name,      // an empty folder where the file would be
    make_read_only,  // the file written without write permission
    set_argument,    // the run's first argument
    whole_file,      // the file's bytes become a payload slice
    journal_sums,    // every checksum of the journal (or draft) made right again, so damage gets past them
    journal_path,    // a journal entry's path lengthened to 125 to 128 characters, naming the same file
    code_count,
};

struct damaged_tree {
    sample::file_tree files;              // every file to write, by path relative to the root
    std::vector<file_slot> slots;         // every file an operation can name
    std::set<std::string> directories;    // empty folders made where files would go
    std::set<std::string> read_only;      // files written without their owner's write permission
    std::string argument;                 // the run's first argument; empty for none
    std::string data_folder;              // where the data files lie, relative to the root
    int area_count = 0;                   // area records in FBASES.DAT as generated
    sample::record_layout layout;         // of the file records, as generated
};

// The tree as the generator made it, and its file slots. A tree of 148-byte
// records comes with the force argument, which its RENEGADE.EXE needs.
damaged_tree tree_of(const sample::sample_bbs& bbs);

// Applies the operations of an input (the format above) in order. Returns
// how many it read; 0 leaves the tree as it was.
std::size_t apply_damage(damaged_tree& tree, const std::uint8_t* data, std::size_t size);

// Makes the folder `root` hold the tree. `on_disk` is what it holds now
// (sample::read_tree; empty for a folder that does not exist yet): a file
// that is there with the same bytes is left alone, keeping its inode and
// time stamp, and one the tree does not hold is removed.
void write_tree(const damaged_tree& tree, const std::filesystem::path& root, const sample::file_tree& on_disk = {});

}  // namespace fuzz
