// Trees of files on disk: copying, syncing, measuring and comparing them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// `cp -r from to`; throws std::runtime_error when it fails.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// fsync of every regular file below `root`; throws when one fails.
void fsync_files(const std::filesystem::path& root);

// syncfs of the file system holding `path`: no dirty page of it is left
// for writeback to do during the next timed command.
void sync_file_system(const std::filesystem::path& path);

// Bytes of every regular file below `root`.
std::uintmax_t tree_bytes(const std::filesystem::path& root);

// What differs between two trees, one readable line an entry ("missing
// DATA/X.DIR", "unexpected DATA/X.NEW", "DATA/X.DIR differs: 292 bytes,
// expected 292; first at byte 131"); empty when both hold the same entries
// (files, folders, anything else) and every file the same bytes. Files are
// read in pieces, so trees of any size compare in little memory.
std::vector<std::string> compare_trees(const std::filesystem::path& expected, const std::filesystem::path& actual);

// The same for the entries alone, their names and types: what is missing,
// unexpected or of another type. Files' bytes are not read.
std::vector<std::string> compare_entries(const std::filesystem::path& expected, const std::filesystem::path& actual);

}  // namespace bench
