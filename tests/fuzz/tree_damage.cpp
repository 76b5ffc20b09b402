#include "tests/fuzz/tree_damage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "tools/renegade_layout.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;
using sample::bytes;

constexpr std::size_t operation_size = 8;

// Sizes of RENEGADE.EXE that pick 4 and 9 lines per description.
constexpr std::size_t exe_size_4_lines = 85216;
constexpr std::size_t exe_size_9_lines = 92032;

struct operation {
    std::uint8_t code;
    std::uint8_t target;
    std::uint16_t offset;
    std::uint32_t value;
};

int lines_for(const damaged_tree& tree);

bytes* file_of(damaged_tree& tree, const file_slot& slot) {
    const auto found = tree.files.find(slot.path);
    return found == tree.files.end() ? nullptr : &found->second;
}

file_slot& slot_for(damaged_tree& tree, file_role role, int area = -1) {
    for (file_slot& slot : tree.slots)
        if (slot.role == role && slot.area == area) return slot;
    return tree.slots.front();  // not reached: tree_of makes every slot
}

bool is_record_file(file_role role) {
    return role == file_role::dir || role == file_role::dir_old || role == file_role::dir_new;
}

// The payload slice that `value` names: start in its low 16 bits, length - 1
// in the next 10.
bytes slice(const bytes& payload, std::uint32_t value) {
    if (payload.empty()) return {};
    const std::size_t start = (value & 0xFFFFu) % payload.size();
    const std::size_t length = std::min<std::size_t>(((value >> 16) & 0x3FFu) + 1, payload.size() - start);
    return bytes(payload.begin() + static_cast<std::ptrdiff_t>(start),
                 payload.begin() + static_cast<std::ptrdiff_t>(start + length));
}

void write_over(bytes& file, std::size_t at, const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    if (file.size() < at + size) file.resize(at + size);
    std::memcpy(file.data() + at, data, size);
}

// Writes `text` as a pstring at `at`; the field must lie within the file.
void put_pstring(bytes& file, std::size_t at, const std::string& text) {
    file[at] = static_cast<std::uint8_t>(text.size());
    std::memcpy(file.data() + at + 1, text.data(), text.size());
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string backslashed(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Renames a path of the tree wherever it is held.
void move_path(damaged_tree& tree, const std::string& from, const std::string& to) {
    if (from == to) return;
    if (const auto found = tree.files.find(from); found != tree.files.end()) {
        tree.files[to] = std::move(found->second);
        tree.files.erase(from);
    }
    if (tree.directories.erase(from) != 0) tree.directories.insert(to);
    if (tree.read_only.erase(from) != 0) tree.read_only.insert(to);
    for (file_slot& slot : tree.slots)
        if (slot.path == from) slot.path = to;
}

// Moves every path below the folder `from` below `to`.
void move_folder(damaged_tree& tree, const std::string& from, const std::string& to) {
    const std::string prefix = from + "/";
    std::vector<std::string> below;
    for (const auto& [path, content] : tree.files)
        if (path.compare(0, prefix.size(), prefix) == 0) below.push_back(path);
    for (const std::string& path : tree.directories)
        if (path.compare(0, prefix.size(), prefix) == 0) below.push_back(path);
    for (const file_slot& slot : tree.slots)
        if (slot.path.compare(0, prefix.size(), prefix) == 0) below.push_back(slot.path);
    std::sort(below.begin(), below.end());
    below.erase(std::unique(below.begin(), below.end()), below.end());
    for (const std::string& path : below) move_path(tree, path, to + "/" + path.substr(prefix.size()));
}

// The length byte: the low two bits of value choose raw (the next byte), the
// field's largest legal length and up to three past it, 255, or 0.
std::uint8_t chosen_length(std::uint32_t value, std::size_t width) {
    switch (value & 3u) {
        case 0:
            return static_cast<std::uint8_t>(value >> 8);
        case 1:
            return static_cast<std::uint8_t>(std::min<std::size_t>(width - 1 + (value >> 8) % 4, 255));
        case 2:
            return 255;
        default:
            return 0;
    }
}

void damage_length(damaged_tree& tree, const file_slot& slot, std::uint16_t offset, std::uint32_t value) {
    bytes* file = file_of(tree, slot);
    if (file == nullptr) return;
    std::size_t at = 0;
    std::size_t width = 0;
    if (slot.role == file_role::dat) {
        width = sample::data_dir_field_width;
    } else if (slot.role == file_role::fbases) {
        const std::size_t records = file->size() / sample::area_record_size;
        if (records == 0) return;
        const std::size_t record = (offset >> 1) % records * sample::area_record_size;
        const bool area_dir = (offset & 1) != 0;
        at = record + (area_dir ? sample::area_dir_offset : sample::dir_name_offset);
        width = area_dir ? sample::area_dir_width : sample::dir_name_width;
    } else if (is_record_file(slot.role)) {
        // Offset's top bit: the upload date's length byte, else the name's.
        const std::size_t records = file->size() / tree.layout.record_size;
        if (records == 0) return;
        const bool date = (offset & 0x8000u) != 0;
        at = (offset & 0x7FFFu) % records * tree.layout.record_size + (date ? sample::upload_date_offset : 0);
        width = date ? tree.layout.date_length + 1 : sample::file_name_width;
    } else if (slot.role == file_role::extended || slot.role == file_role::extended_old) {
        const std::size_t lines = file->size() / sample::description_line_size;
        if (lines == 0) return;
        at = offset % lines * sample::description_line_size;
        width = sample::description_line_size;
    } else {
        return;
    }
    if (at >= file->size()) return;
    (*file)[at] = chosen_length(value, width);
}

// desc_index values at the edges: the extremes of int32, no description and
// its neighbours, the block count and its neighbours for either line count,
// the first block whose byte offset passes INT32_MAX, the block that the end
// of the file cuts, or a raw value (value / 16, sign kept).
std::int32_t chosen_index(const damaged_tree& tree, std::uint32_t value, std::size_t extended_size) {
    const auto block = static_cast<std::int64_t>(sample::block_size(lines_for(tree)));
    const auto other_block = static_cast<std::int64_t>(sample::block_size(lines_for(tree) == 9 ? 4 : 9));
    const auto size = static_cast<std::int64_t>(extended_size);
    const auto blocks = static_cast<std::int32_t>(size / block);
    switch (value & 15u) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return -1;
        case 3: return -2;
        case 4: return 0;
        case 5: return blocks - 1;
        case 6: return blocks;
        case 7: return blocks + 1;
        case 8: return static_cast<std::int32_t>(INT32_MAX / block);
        case 9: return static_cast<std::int32_t>(INT32_MAX / block + 1);
        case 10: return static_cast<std::int32_t>(size / other_block);
        case 11: return static_cast<std::int32_t>((size + block - 1) / block - 1);
        default: return static_cast<std::int32_t>(value) >> 4;
    }
}

// On a file other than a .DIR, .OLD or .NEW, the .DIR of area target modulo
// the area count.
void damage_index(damaged_tree& tree, const operation& op) {
    const file_slot& chosen = tree.slots[op.target % tree.slots.size()];
    const file_slot& slot = is_record_file(chosen.role) ? chosen : slot_for(tree, file_role::dir, op.target % tree.area_count);
    bytes* file = file_of(tree, slot);
    if (file == nullptr) return;
    const sample::record_layout& layout = tree.layout;
    const std::size_t records = file->size() / layout.record_size;
    if (records == 0) return;
    const bytes* extended = file_of(tree, slot_for(tree, file_role::extended));
    const std::int32_t index = chosen_index(tree, op.value, extended == nullptr ? 0 : extended->size());
    sample::write_le32(file->data() + op.offset % records * layout.record_size + layout.desc_index_offset, index);
}

// The area record `area` of FBASES.DAT, or nullptr when the file is too short.
std::uint8_t* area_record(damaged_tree& tree, int area) {
    bytes* fbases = file_of(tree, slot_for(tree, file_role::fbases));
    const std::size_t at = static_cast<std::size_t>(area) * sample::area_record_size;
    if (fbases == nullptr || fbases->size() < at + sample::area_record_size) return nullptr;
    return fbases->data() + at;
}

void damage_flags(damaged_tree& tree, std::uint16_t offset, std::uint32_t value) {
    bytes* fbases = file_of(tree, slot_for(tree, file_role::fbases));
    if (fbases == nullptr || fbases->size() < sample::area_record_size) return;
    const std::size_t records = fbases->size() / sample::area_record_size;
    const std::uint8_t mask = (value & 0xFFu) != 0 ? static_cast<std::uint8_t>(value) : sample::area_dir_flag;
    (*fbases)[offset % records * sample::area_record_size + sample::area_flags_offset] ^= mask;
}

void set_data_dir(damaged_tree& tree, const std::string& text) {
    bytes* dat = file_of(tree, slot_for(tree, file_role::dat));
    if (dat == nullptr || text.size() >= sample::data_dir_field_width) return;
    if (dat->size() < sample::data_dir_field_width) dat->resize(sample::data_dir_field_width);
    put_pstring(*dat, 0, text);
}

// The data folder renamed so that the data directory string ("DATAxx.../")
// has 36 to 40 characters.
void lengthen_data_dir(damaged_tree& tree, std::uint32_t value) {
    const std::size_t length = 36 + value % 5;
    const std::string folder = "DATA" + std::string(length - 5, 'x');
    move_folder(tree, tree.data_folder, folder);
    tree.data_folder = folder;
    set_data_dir(tree, folder + "/");
}

// An area moved to a folder of its own, with a dir_name of 8 to 12 and an
// area_dir of 100 to 108 characters: .DIR paths of 112 to 124 characters,
// the longest that the two fields can hold.
void lengthen_area_path(damaged_tree& tree, std::uint16_t offset, std::uint32_t value) {
    const int area = offset % tree.area_count;
    std::uint8_t* record = area_record(tree, area);
    if (record == nullptr) return;
    const std::string name = std::string("LONGAREANAME").substr(0, 8 + (value & 0xFFu) % 5);
    const std::size_t area_dir_length = 100 + (value >> 8) % 9;
    const std::string folder = "AREAS/" + std::string(area_dir_length - 7, static_cast<char>('a' + area % 26));
    const std::string area_dir = folder + "/";
    record[sample::dir_name_offset] = static_cast<std::uint8_t>(name.size());
    std::memcpy(record + sample::dir_name_offset + 1, name.data(), name.size());
    record[sample::area_dir_offset] = static_cast<std::uint8_t>(area_dir.size());
    std::memcpy(record + sample::area_dir_offset + 1, area_dir.data(), area_dir.size());
    record[sample::area_flags_offset] |= sample::area_dir_flag;
    const std::pair<file_role, const char*> moves[] = {
        {file_role::dir, ".DIR"}, {file_role::dir_old, ".OLD"}, {file_role::dir_new, ".NEW"}};
    for (const auto& [role, extension] : moves)
        move_path(tree, slot_for(tree, role, area).path, folder + "/" + name + extension);
}

// The data directory (bit 0 of value) and the area_dir of every area whose
// .DIR lies outside the data folder (bit 1; neither bit: both) in DOS form
// on the drive mapped to the root.
void use_dos_form(damaged_tree& tree, std::uint32_t value) {
    const bool data = (value & 1u) != 0 || (value & 3u) == 0;
    const bool areas = (value & 2u) != 0 || (value & 3u) == 0;
    const std::string drive = std::string(1, tree_drive) + ":\\";
    if (data) set_data_dir(tree, drive + backslashed(tree.data_folder) + "\\");
    if (!areas) return;
    for (int area = 0; area < tree.area_count; ++area) {
        const std::string folder = folder_of(slot_for(tree, file_role::dir, area).path);
        std::uint8_t* record = area_record(tree, area);
        if (record == nullptr || folder == tree.data_folder) continue;
        const std::string area_dir = drive + backslashed(folder) + "\\";
        if (area_dir.size() >= sample::area_dir_width) continue;
        record[sample::area_dir_offset] = static_cast<std::uint8_t>(area_dir.size());
        std::memcpy(record + sample::area_dir_offset + 1, area_dir.data(), area_dir.size());
    }
}

void resize_exe(damaged_tree& tree, std::uint32_t value) {
    const std::size_t sizes[] = {exe_size_4_lines, exe_size_9_lines, 85744, 0, (value >> 8) % 200000};
    tree.files[slot_for(tree, file_role::exe).path].resize(sizes[value % 5]);
}

void write_token(damaged_tree& tree, const file_slot& slot, std::uint16_t offset, std::uint32_t value) {
    static const std::string tokens[] = {
        "../", "..\\", "/", "\\", "C:\\", "Q:", ".", std::string(1, '\0'), "*", "?", " ",
        "EXTENDED", "extended", "FBASES", "DATA/", "\xFF",
    };
    bytes* file = file_of(tree, slot);
    if (file == nullptr) return;
    const std::string& token = tokens[value % std::size(tokens)];
    write_over(*file, offset % (file->size() + 1), reinterpret_cast<const std::uint8_t*>(token.data()), token.size());
}

// The swap journal's layout, as repair/journal/swap_journal.h describes it: a
// 64-byte header (checksum of bytes 0-27 at 28), then entries of 608 bytes
// (checksum of the entry with that field zero at 4; four 128-byte paths
// from 96). Checksums are 32-bit FNV-1a, little-endian.
constexpr std::size_t journal_header_size = 64;
constexpr std::size_t journal_entry_size = 608;
constexpr std::size_t journal_path_offset = 96;
constexpr std::size_t journal_path_size = 128;

std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

void seal_journal_entry(std::uint8_t* entry) {
    sample::write_le32(entry + 4, 0);
    sample::write_le32(entry + 4, static_cast<std::int32_t>(fnv1a(entry, journal_entry_size)));
}

// The journal slot chosen, or the journal itself for any other file.
bytes* journal_of(damaged_tree& tree, const file_slot& slot) {
    if (slot.role == file_role::journal || slot.role == file_role::journal_draft) return file_of(tree, slot);
    return file_of(tree, slot_for(tree, file_role::journal));
}

void seal_journal(bytes* journal) {
    if (journal == nullptr || journal->size() < journal_header_size) return;
    sample::write_le32(journal->data() + 28, static_cast<std::int32_t>(fnv1a(journal->data(), 28)));
    for (std::size_t at = journal_header_size; at + journal_entry_size <= journal->size(); at += journal_entry_size)
        seal_journal_entry(journal->data() + at);
}

// A path of a journal entry padded with "./" (and one "/" more for an odd
// difference) after its directory to `length` characters, so that it names
// the same file; at 128 it fills its field without a terminator.
void lengthen_path_field(std::uint8_t* field, std::size_t length) {
    const std::string path(reinterpret_cast<const char*>(field),
                           strnlen(reinterpret_cast<const char*>(field), journal_path_size));
    if (path.size() > length || length > journal_path_size) return;
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
    std::string padding;
    while (padding.size() + 2 <= length - path.size()) padding += "./";
    if (padding.size() < length - path.size()) padding += '/';
    const std::string longer = path.substr(0, name) + padding + path.substr(name);
    std::memset(field, 0, journal_path_size);
    std::memcpy(field, longer.data(), longer.size());
}

// Entry `offset & 0xFF` of the journal: with (offset >> 8) % 5 of 0 all its
// four paths, which keep naming one pair, else only path number that - 1,
// lengthened to 125 + value % 4 characters, and the entry sealed again.
void lengthen_journal_path(bytes* journal, std::uint16_t offset, std::uint32_t value) {
    if (journal == nullptr || journal->size() < journal_header_size + journal_entry_size) return;
    const std::size_t entries = (journal->size() - journal_header_size) / journal_entry_size;
    std::uint8_t* entry = journal->data() + journal_header_size + (offset & 0xFFu) % entries * journal_entry_size;
    const std::size_t which = (offset >> 8) % 5;
    for (std::size_t path = 0; path < 4; ++path)
        if (which == 0 || which == path + 1)
            lengthen_path_field(entry + journal_path_offset + path * journal_path_size, 125 + value % 4);
    seal_journal_entry(entry);
}

void apply(damaged_tree& tree, const operation& op, const bytes& payload) {
    file_slot& slot = tree.slots[op.target % tree.slots.size()];
    bytes* file = file_of(tree, slot);
    switch (op.code % code_count) {
        case overwrite_byte:
            if (file != nullptr && !file->empty()) (*file)[op.offset % file->size()] = static_cast<std::uint8_t>(op.value);
            break;
        case cut:
            if (file != nullptr) {
                const std::size_t amount = op.value % (file->size() + 1);
                file->resize((op.offset & 1) != 0 ? file->size() - amount : amount);
            }
            break;
        case splice_over:
            if (file != nullptr) {
                const bytes piece = slice(payload, op.value);
                write_over(*file, op.offset % (file->size() + 1), piece.data(), piece.size());
            }
            break;
        case splice_insert:
            if (file != nullptr) {
                const bytes piece = slice(payload, op.value);
                file->insert(file->begin() + static_cast<std::ptrdiff_t>(op.offset % (file->size() + 1)), piece.begin(),
                             piece.end());
            }
            break;
        case length_byte:
            damage_length(tree, slot, op.offset, op.value);
            break;
        case set_desc_index:
            damage_index(tree, op);
            break;
        case flip_flags:
            damage_flags(tree, op.offset, op.value);
            break;
        case long_data_dir:
            lengthen_data_dir(tree, op.value);
            break;
        case long_area_path:
            lengthen_area_path(tree, op.offset, op.value);
            break;
        case dos_form:
            use_dos_form(tree, op.value);
            break;
        case exe_size:
            resize_exe(tree, op.value);
            break;
        case remove_file:
            tree.files.erase(slot.path);
            break;
        case put_token:
            write_token(tree, slot, op.offset, op.value);
            break;
        case block_name:
            tree.files.erase(slot.path);
            tree.read_only.erase(slot.path);
            tree.directories.insert(slot.path);
            break;
        case make_read_only:
            if (file != nullptr) tree.read_only.insert(slot.path);
            break;
        case set_argument: {
            // The undo too: its checks read the damaged board as the repair does.
            static const char* const arguments[] = {"", "//F", "/f", "-F", "--force", "F", "--undo", "/UNDO"};
            tree.argument = arguments[op.value % std::size(arguments)];
            break;
        }
        case whole_file:
            tree.directories.erase(slot.path);
            tree.files[slot.path] = slice(payload, op.value);
            break;
        case journal_sums:
            seal_journal(journal_of(tree, slot));
            break;
        case journal_path:
            lengthen_journal_path(journal_of(tree, slot), op.offset, op.value);
            break;
        default:
            break;
    }
}

int lines_for(const damaged_tree& tree) {
    for (const file_slot& slot : tree.slots) {
        if (slot.role != file_role::exe) continue;
        const auto found = tree.files.find(slot.path);
        return found != tree.files.end() && found->second.size() == exe_size_4_lines ? 4 : 9;
    }
    return 9;
}

}  // namespace

damaged_tree tree_of(const sample::sample_bbs& bbs) {
    damaged_tree tree;
    tree.files = bbs.files;
    tree.data_folder = bbs.data_folder;
    tree.area_count = static_cast<int>(bbs.areas.size());
    tree.layout = bbs.layout;
    if (bbs.layout == sample::layout_148) tree.argument = "//F";
    const std::string data = bbs.data_folder.empty() ? std::string() : bbs.data_folder + "/";
    tree.slots = {
        {file_role::exe, -1, bbs.exe_file},
        {file_role::dat, -1, bbs.dat_file},
        {file_role::fbases, -1, bbs.fbases_file},
        {file_role::extended, -1, bbs.extended_file},
        {file_role::extended_old, -1, bbs.extended_old_file},
        {file_role::extended_new, -1, bbs.extended_new_file},
        {file_role::journal, -1, data + "veltrask.jnl"},
        {file_role::journal_draft, -1, data + "veltrask.jnd"},
    };
    for (int area = 0; area < tree.area_count; ++area) {
        const sample::sample_area& a = bbs.areas[static_cast<std::size_t>(area)];
        const std::string folder = a.folder.empty() ? std::string() : a.folder + "/";
        tree.slots.push_back({file_role::dir, area, a.dir_file});
        tree.slots.push_back({file_role::dir_old, area, a.old_file});
        tree.slots.push_back({file_role::dir_new, area, folder + a.dir_name + ".NEW"});
    }
    return tree;
}

std::size_t apply_damage(damaged_tree& tree, const std::uint8_t* data, std::size_t size) {
    if (size == 0 || tree.area_count == 0) return 0;
    const std::size_t count = std::min<std::size_t>(data[0], (size - 1) / operation_size);
    const std::uint8_t* ops = data + 1;
    const bytes payload(ops + count * operation_size, data + size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = ops + i * operation_size;
        const operation op{at[0], at[1], static_cast<std::uint16_t>(at[2] | at[3] << 8),
                           static_cast<std::uint32_t>(at[4] | at[5] << 8 | at[6] << 16 | std::uint32_t{at[7]} << 24)};
        apply(tree, op, payload);
    }
    return count;
}

void write_tree(const damaged_tree& tree, const fs::path& root, const sample::file_tree& on_disk) {
    // A damaged tree may ask for a file and a folder at one place; whichever
    // comes second is left out.
    std::error_code ignored;
    fs::create_directories(root, ignored);
    for (const auto& [path, content] : on_disk)
        if (tree.files.count(path) == 0) fs::remove(root / path, ignored);
    for (const auto& [path, content] : tree.files) {
        const auto there = on_disk.find(path);
        if (there != on_disk.end() && there->second == content) continue;
        try {
            sample::write_bytes(root / path, content);
        } catch (const std::runtime_error&) {
        }
    }
    for (const std::string& path : tree.directories) fs::create_directories(root / path, ignored);
    for (const std::string& path : tree.read_only)
        fs::permissions(root / path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ignored);
}

}  // namespace fuzz
