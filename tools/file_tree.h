// Whole files and trees of files as bytes: what the generator writes, what a
// repair must leave, and what a folder holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sample {

using bytes = std::vector<std::uint8_t>;

// Every file of a tree: its path relative to the tree's root, in generic
// form ("DATA/GENERAL.DIR"), and its bytes.
using file_tree = std::map<std::string, bytes>;

// A file's bytes; throws std::runtime_error when it cannot be read.
bytes read_bytes(const std::filesystem::path& path);

// Writes the file, creating its folder; throws std::runtime_error when it cannot.
void write_bytes(const std::filesystem::path& path, const bytes& content);

// Every regular file below `root`.
file_tree read_tree(const std::filesystem::path& root);

// What differs, one readable line a file ("missing DATA/X.DIR", "unexpected
// DATA/X.NEW", "DATA/X.DIR differs: 292 bytes, expected 292; first at byte
// 131"); empty when the trees are equal.
std::vector<std::string> tree_differences(const file_tree& expected, const file_tree& actual);

}  // namespace sample
