// The benchmark's second floor: the fewest system calls that read what a
// repair must read and write what it must write, with the syncs and renames
// of a repair, on a tree copy in the current directory. No screen, no lock,
// no journal, no checks, no block cleaning: the blocks are copied as they
// are, so EXTENDED.DAT differs from a repair's while every .DIR is the same.
//   essential_io RECORD_SIZE LINES_PER_DESC
// RENEGADE.DAT must lie in the current directory. Exit code 0 when every
// call succeeded, 1 when one failed, 2 for a bad command line. One program
// for POSIX and for Windows, over essential_files.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "bench/essential_files.h"
#include "tools/renegade_layout.h"

namespace {

using namespace sample;
using essential::host_file;

constexpr std::size_t write_buffer_size = 1 << 20;
constexpr std::size_t records_per_read = 4096;  // about 600 KB of 146- or 148-byte records

void must(bool done, const std::string& what) {
    if (done) return;
    std::fprintf(stderr, "essential_io: %s: %s\n", what.c_str(), essential::error_text().c_str());
    std::exit(1);
}

host_file open_or_die(const std::string& path) {
    host_file file;
    must(essential::open_for_reading(path, file), "open " + path);
    return file;
}

std::size_t read_or_die(host_file file, std::uint8_t* into, std::size_t size, const std::string& path) {
    const long long got = essential::read_fully(file, into, size);
    must(got >= 0, "read " + path);
    return static_cast<std::size_t>(got);
}

std::uint64_t length_or_die(host_file file, const std::string& path) {
    std::uint64_t length = 0;
    must(essential::length_of(file, length), "length of " + path);
    return length;
}

std::vector<std::uint8_t> read_whole(const std::string& path) {
    const host_file file = open_or_die(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length_or_die(file, path)));
    bytes.resize(read_or_die(file, bytes.data(), bytes.size(), path));
    essential::close(file);
    return bytes;
}

// A pstring field's characters, cut at the field's end.
std::string pstring_at(const std::uint8_t* field, std::size_t width) {
    return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], width - 1));
}

// Appends go to a buffer of 1 MiB, the caller's, so that one serves every
// .NEW; it is written out whenever it is full, and at the end.
class buffered_file {
public:
    buffered_file(const std::string& path, std::vector<std::uint8_t>& buffer)
        : path_(path), buffer_(buffer) {
        must(essential::create_for_writing(path, file_), "create " + path);
        buffer_.clear();
        buffer_.reserve(write_buffer_size);
    }
    // Fills the buffer to the brim before each write, so that every write
    // but the last is of 1 MiB.
    void append(const std::uint8_t* bytes, std::size_t size) {
        while (size > 0) {
            const std::size_t taken = std::min(size, write_buffer_size - buffer_.size());
            buffer_.insert(buffer_.end(), bytes, bytes + taken);
            bytes += taken;
            size -= taken;
            if (buffer_.size() == write_buffer_size) flush();
        }
    }
    void flush() {
        must(essential::write_fully(file_, buffer_.data(), buffer_.size()), "write " + path_);
        buffer_.clear();
    }
    // Writes the rest; `then_sync` fsyncs before the close, else writeback is started.
    void finish(bool then_sync) {
        flush();
        if (then_sync) must(essential::sync(file_), "sync " + path_);
        else must(essential::start_writeback(file_), "start writeback of " + path_);
        must(essential::close(file_), "close " + path_);
    }

private:
    std::string path_;
    host_file file_;
    std::vector<std::uint8_t>& buffer_;
};

struct board {
    std::size_t record_size;
    std::size_t index_offset;
    std::size_t block_bytes;
    const std::uint8_t* extended;  // EXTENDED.DAT, mapped
    std::size_t extended_size;
    std::int32_t next_block = 0;
    std::vector<std::uint8_t> dir_chunk = std::vector<std::uint8_t>(record_size * records_per_read);
    std::vector<std::uint8_t> new_dir_buffer = {};
};

// Gives the record the number of its block in extended.new and copies the
// block there; a block that does not lie wholly inside EXTENDED.DAT is
// dropped with its number.
void renumber(board& bbs, std::uint8_t* record, buffered_file& extended_new) {
    const std::int32_t index = read_le32(record + bbs.index_offset);
    if (index == no_description) return;
    const auto start = static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) * bbs.block_bytes;
    if (index < 0 || start + bbs.block_bytes > bbs.extended_size) {
        write_le32(record + bbs.index_offset, no_description);
        return;
    }
    extended_new.append(bbs.extended + start, bbs.block_bytes);
    write_le32(record + bbs.index_offset, bbs.next_block++);
}

// Writes the area's .NEW beside its .DIR; false for an empty .DIR, which
// gets none.
bool write_new_dir(board& bbs, const std::string& dir_path, const std::string& new_path, buffered_file& extended_new) {
    const host_file dir = open_or_die(dir_path);
    std::vector<std::uint8_t>& chunk = bbs.dir_chunk;
    std::size_t got = read_or_die(dir, chunk.data(), chunk.size(), dir_path);
    if (got == 0) {
        essential::close(dir);
        return false;
    }
    buffered_file new_dir(new_path, bbs.new_dir_buffer);
    while (got > 0) {
        std::size_t at = 0;
        for (; at + bbs.record_size <= got; at += bbs.record_size) renumber(bbs, chunk.data() + at, extended_new);
        new_dir.append(chunk.data(), got);  // a trailing part-record as it was
        got = got < chunk.size() ? 0 : read_or_die(dir, chunk.data(), chunk.size(), dir_path);
    }
    new_dir.finish(false);
    essential::close(dir);
    return true;
}

void rename_or_die(const std::string& from, const std::string& to) {
    must(essential::rename_file(from, to), "rename " + from + " " + to);
}

// The folder part of a path, "." for none.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: essential_io RECORD_SIZE LINES_PER_DESC\n", stderr);
        return 2;
    }
    const std::size_t record_size = std::strtoul(argv[1], nullptr, 10);
    const std::size_t lines = std::strtoul(argv[2], nullptr, 10);
    if (record_size < desc_index_offset + 4 || lines == 0) return 2;

    const std::vector<std::uint8_t> dat = read_whole("RENEGADE.DAT");
    must(!dat.empty(), "RENEGADE.DAT is empty");
    const std::string data_dir = pstring_at(dat.data(), data_dir_field_width);
    const std::vector<std::uint8_t> fbases = read_whole(data_dir + "FBASES.DAT");

    const std::string extended_path = data_dir + "EXTENDED.DAT";
    const host_file extended_file = open_or_die(extended_path);
    const auto extended_size = static_cast<std::size_t>(length_or_die(extended_file, extended_path));
    const std::uint8_t* mapped = extended_size == 0 ? nullptr : essential::map_whole(extended_file, extended_size);
    must(extended_size == 0 || mapped != nullptr, "map " + extended_path);
    board bbs{record_size, record_size - 15, lines * description_line_size, mapped, extended_size};

    const std::string extended_new_path = data_dir + "extended.new";
    std::vector<std::uint8_t> extended_new_buffer;
    buffered_file extended_new(extended_new_path, extended_new_buffer);
    std::vector<std::string> written;  // each area's path without ".DIR"
    std::set<std::string> folders = {data_dir.empty() ? "." : data_dir};
    for (std::size_t at = 0; at + area_record_size <= fbases.size(); at += area_record_size) {
        const std::uint8_t* area = fbases.data() + at;
        const std::string folder = (area[area_flags_offset] & area_dir_flag) != 0
                                       ? pstring_at(area + area_dir_offset, area_dir_width)
                                       : data_dir;
        const std::string base = folder + pstring_at(area + dir_name_offset, dir_name_width);
        if (!write_new_dir(bbs, base + ".DIR", base + ".NEW", extended_new)) continue;
        written.push_back(base);
        folders.insert(folder_of(base));
    }
    extended_new.finish(true);
    must(extended_size == 0 || essential::unmap(mapped, extended_size), "unmap " + extended_path);
    must(essential::close(extended_file), "close " + extended_path);
    for (const std::string& base : written) must(essential::sync_path(base + ".NEW"), "sync " + base + ".NEW");

    for (const std::string& base : written) {
        rename_or_die(base + ".DIR", base + ".OLD");
        rename_or_die(base + ".NEW", base + ".DIR");
    }
    rename_or_die(extended_path, data_dir + "extended.old");
    rename_or_die(extended_new_path, extended_path);
    for (const std::string& folder : folders) must(essential::sync_folder(folder), "sync " + folder);
    return 0;
}
