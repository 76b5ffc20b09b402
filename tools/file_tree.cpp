/*
 * Moves whole files between disk and memory, and compares folders held as maps from relative name
 * to bytes. read_tree walks a folder and hands each regular file to read_bytes; tree_differences
 * works on two such maps without touching the disk. A file that cannot be opened, read or written
 * ends in a std::runtime_error with its path.
 */
#include "tools/file_tree.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace sample {

namespace fs = std::filesystem;

bytes read_bytes(const fs::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
    bytes content;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.insert(content.end(), buffer, buffer + got);
    // fread returns 0 both at the end of the file and on an error, so the stream's error flag
    // decides; it must be read before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error("cannot read " + path.string());
    return content;
}

void write_bytes(const fs::path& path, const bytes& content) {
    std::error_code ignored;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot create " + path.string());
    // The content goes out as one item, so 1 means all of it; an empty file skips fwrite, which
    // would return 0.
    const bool written = content.empty() || std::fwrite(content.data(), content.size(), 1, file) == 1;
    if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path.string());
}

file_tree read_tree(const fs::path& root) {
    file_tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        tree[entry.path().lexically_relative(root).generic_string()] = read_bytes(entry.path());
    }
    return tree;
}

std::vector<std::string> tree_differences(const file_tree& expected, const file_tree& actual) {
    std::vector<std::string> differences;
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            differences.push_back("missing " + name);
            continue;
        }
        if (found->second == content) continue;
        const bytes& got = found->second;
        // When one file is the start of the other, this stops at the shorter length: 146 of 292
        // expected bytes gives "first at byte 146".
        std::size_t first = 0;
        while (first < content.size() && first < got.size() && content[first] == got[first]) ++first;
        differences.push_back(name + " differs: " + std::to_string(got.size()) + " bytes, expected " +
                              std::to_string(content.size()) + "; first at byte " + std::to_string(first));
    }
    for (const auto& [name, content] : actual) {
        if (expected.find(name) == expected.end()) differences.push_back("unexpected " + name);
    }
    return differences;
}

}  // namespace sample
