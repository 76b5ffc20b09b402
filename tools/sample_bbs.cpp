// Writes a sample Renegade BBS. The plan (which areas are empty or keep their
// own folder, how many records each has, which block each record points to)
// is drawn first; the bytes of each file follow from it.
#include "tools/sample_bbs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "tools/sample_random.h"
#include "tools/sample_text.h"

namespace sample {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t exe_size_4_lines = 85216;
constexpr std::int64_t exe_size_9_lines = 92032;
constexpr std::int64_t exe_size_unknown = 96544;  // in no version table
constexpr std::size_t renegade_dat_size = 4096;
constexpr std::size_t max_data_dir_length = data_dir_field_width - 1;
constexpr std::size_t max_area_dir_length = area_dir_width - 1;

constexpr const char* uploaders[] = {"SysOp", "Dale Morvan", "Kim Hartley", "The Wizard", "Lou Perrin",
                                     "Anne Quist", "Zed", "Bob Jarrett"};

void require(bool condition, const std::string& what) {
    if (!condition) throw std::invalid_argument("make_sample_bbs: " + what);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// A host directory as Renegade would store it: absolute, ending in '/'.
std::string host_directory_string(const fs::path& directory) {
    std::string text = directory.lexically_normal().generic_string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

void fill_random(sample_random& random, std::uint8_t* at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) at[i] = static_cast<std::uint8_t>(random.next() >> 56);
}

// The areas that sample_options::umlauts names, in code page 437, and the
// UTF-8 of their first letter.
struct umlaut_area {
    const char* cp437;
    const char* utf8_letter;
};
constexpr umlaut_area umlaut_areas[] = {{"\x9A" "BER", "\xC3\x9C"}, {"\x8E" "RGER", "\xC3\x84"}};

// An area's name as the tree holds it on disk.
std::string name_on_disk(const std::string& dir_name, umlaut_names umlauts) {
    if (umlauts != umlaut_names::utf8) return dir_name;
    for (const umlaut_area& area : umlaut_areas)
        if (dir_name == area.cp437) return area.utf8_letter + dir_name.substr(1);
    return dir_name;
}

// Which part of the tree's areas and records has which property.
struct area_plan {
    std::string dir_name;
    std::string title;
    bool empty = false;
    bool own_dir = false;
    std::string own_folder;  // the folder of an own-directory area
    bool partial_record = false;
    int records = 0;
};

// Marks `count` of `flags` true, chosen at random.
void mark_random(sample_random& random, std::vector<bool>& flags, int count, const std::vector<int>& among) {
    std::vector<int> order = among;
    for (int i = 0; i < count; ++i) {
        const std::size_t j = static_cast<std::size_t>(i) + random.below(order.size() - static_cast<std::size_t>(i));
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
        flags[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
    }
}

std::vector<int> all_indices(int count) {
    std::vector<int> indices(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

// The folder of each own-directory area: its own, or the one that the areas
// with its letter in `area_folders` share, named after the first of them.
void name_own_folders(std::vector<area_plan>& areas, const std::string& area_folders) {
    std::map<char, std::string> shared;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        area_plan& area = areas[i];
        if (!area.own_dir) continue;
        area.own_folder =
            area_folders.empty() ? area.dir_name : shared.try_emplace(area_folders[i], area.dir_name).first->second;
    }
}

std::vector<area_plan> plan_areas(sample_random& random, const sample_options& options) {
    const int area_count = options.areas;
    std::vector<bool> empty(static_cast<std::size_t>(area_count)), own(empty), partial(empty);
    mark_random(random, empty, *options.empty_areas, all_indices(area_count));
    if (options.area_folders.empty()) {
        mark_random(random, own, *options.own_dir_areas, all_indices(area_count));
    } else {
        for (std::size_t i = 0; i < own.size(); ++i) own[i] = options.area_folders[i] != '.';
    }

    std::vector<int> filled;
    for (int i = 0; i < area_count; ++i)
        if (!empty[static_cast<std::size_t>(i)]) filled.push_back(i);
    require(options.files >= static_cast<int>(filled.size()),
            "--files must be at least the number of non-empty areas (" + std::to_string(filled.size()) + ")");
    require(options.files == 0 || !filled.empty(), "every area is empty, so no file record has a place");
    require(options.partial_record_areas <= static_cast<int>(filled.size()),
            "--partial-record-areas exceeds the number of non-empty areas");
    mark_random(random, partial, options.partial_record_areas, filled);

    std::vector<area_plan> areas(static_cast<std::size_t>(area_count));
    for (int i = 0; i < area_count; ++i) {
        area_plan& area = areas[static_cast<std::size_t>(i)];
        const bool umlaut = options.umlauts != umlaut_names::none && i < static_cast<int>(std::size(umlaut_areas));
        area.dir_name = umlaut ? umlaut_areas[i].cp437 : area_dir_name(i);
        area.title = area_title(i);
        area.empty = empty[static_cast<std::size_t>(i)];
        area.own_dir = own[static_cast<std::size_t>(i)];
        area.partial_record = partial[static_cast<std::size_t>(i)];
    }
    name_own_folders(areas, options.area_folders);

    // Every non-empty area gets one record; the rest go by uneven weights,
    // so some areas are large and some small, as on a real BBS.
    std::vector<std::uint64_t> cumulative;
    std::uint64_t total_weight = 0;
    for (int index : filled) {
        areas[static_cast<std::size_t>(index)].records = 1;
        total_weight += static_cast<std::uint64_t>(random.between(1, 8));
        cumulative.push_back(total_weight);
    }
    for (int i = static_cast<int>(filled.size()); i < options.files; ++i) {
        const std::uint64_t point = random.below(total_weight);
        const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), point) - cumulative.begin();
        ++areas[static_cast<std::size_t>(filled[static_cast<std::size_t>(at)])].records;
    }
    return areas;
}

// What a record's desc_index points to.
enum class description_kind { none, shared, zero_filled, own };

// Draws a record's description kind. The roll is in basis points: the same
// draw gives below(10000) / 100 == below(100), so with 75 % described the
// records come out as they always have (rolls 0-24 none, 25-27 shared, 28-29
// zero-filled, the rest own). Other shares scale the shared and zero-filled
// parts with the described part: 3/75 and 2/75 of it.
description_kind roll_description(sample_random& random, int described_percent) {
    constexpr std::uint64_t reference_percent = 75, shared_points = 3, zero_filled_points = 2;
    const auto described = static_cast<std::uint64_t>(described_percent);
    const std::uint64_t roll = random.below(10000);
    const std::uint64_t none_below = (100 - described) * 100;
    if (roll < none_below) return description_kind::none;
    // The roll's place in the described part, scaled to the 75 % reference:
    // place * 75 / described < points * 100 without a division.
    const std::uint64_t scaled_place = (roll - none_below) * reference_percent;
    if (scaled_place < shared_points * 100 * described) return description_kind::shared;
    if (scaled_place < (shared_points + zero_filled_points) * 100 * described) return description_kind::zero_filled;
    return description_kind::own;
}

// One description, written into a zero-filled block: some lines of text, then
// one of the shapes a long-used EXTENDED.DAT shows after them.
// A full description has text on every line.
void fill_description(sample_random& random, std::uint8_t* block, int lines, bool full = false) {
    const int text_lines = full ? lines : random.between(1, lines);
    const bool first_line_empty = !full && lines > 1 && random.chance(4);
    const auto tail_style = random.below(100);
    for (int i = 0; i < lines; ++i) {
        std::uint8_t* line = block + static_cast<std::size_t>(i) * description_line_size;
        const bool empty_with_old_text = (i == 0 && first_line_empty) || (i >= text_lines && tail_style < 60) ||
                                         (i == text_lines && tail_style >= 60);
        if (i >= text_lines && tail_style < 35) continue;  // already clean: zero bytes
        if (empty_with_old_text) {
            line[0] = 0;
            fill_stale(random, line + 1, description_line_size - 1);
        } else {
            put_pstring(random, line, description_line_size, description_text(random, description_line_size - 1));
        }
    }
}

// An upload date of `length` characters, "MM/DD/YY" or "MM/DD/YYYY".
std::string upload_date(sample_random& random, std::size_t length) {
    char text[16];
    const int year = random.between(1993, length == 8 ? 1999 : 2026);
    const int month = random.between(1, 12);
    const int day = random.between(1, 28);
    std::snprintf(text, sizeof text, "%02d/%02d/%0*d", month, day, static_cast<int>(length) - 6,
                  length == 8 ? year % 100 : year);
    return text;
}

// What each file record holds. The bytes between the uploader and
// desc_index (file points, size and the like, and the upload date) are
// random unless the record carries a date.
struct record_style {
    record_layout layout;
    bool dated;
};

void fill_file_record(sample_random& random, const record_style& style, std::uint8_t* record, const std::string& name,
                      std::int32_t index) {
    const record_layout& layout = style.layout;
    put_pstring(random, record, 13, name);
    put_pstring(random, record + 13, 61, description_text(random, 60));
    put_pstring(random, record + 74, 37, random.pick(uploaders));
    if (style.dated) {
        const std::size_t date_end = upload_date_offset + 1 + layout.date_length;
        fill_random(random, record + 111, upload_date_offset - 111);
        put_pstring(random, record + upload_date_offset, layout.date_length + 1,
                    upload_date(random, layout.date_length));
        fill_random(random, record + date_end, layout.desc_index_offset - date_end);
    } else {
        fill_random(random, record + 111, layout.desc_index_offset - 111);
    }
    write_le32(record + layout.desc_index_offset, index);
    fill_random(random, record + layout.desc_index_offset + 4, layout.record_size - layout.desc_index_offset - 4);
}

bytes make_area_record(sample_random& random, const area_plan& area, const std::string& area_dir) {
    bytes record(area_record_size);
    put_pstring(random, record.data() + area_name_offset, area_name_width, area.title);
    put_pstring(random, record.data() + dir_name_offset, dir_name_width, area.dir_name);
    put_pstring(random, record.data() + area_dir_offset, area_dir_width, area_dir);
    constexpr std::uint8_t other_flags[] = {0, 1, 2, 8, 16, 1 | 16, 2 | 32};
    record[area_flags_offset] = static_cast<std::uint8_t>(random.pick(other_flags) | (area.own_dir ? area_dir_flag : 0));
    put_pstring(random, record.data() + 164, 21, "s10");
    put_pstring(random, record.data() + 185, 21, "");
    fill_random(random, record.data() + 206, area_record_size - 206);
    return record;
}

bytes make_renegade_dat(sample_random& random, const std::string& data_dir) {
    bytes dat(renegade_dat_size);
    put_pstring(random, dat.data(), data_dir_field_width, data_dir);
    put_pstring(random, dat.data() + 41, 41, "C:\\RG\\MSGS\\");
    put_pstring(random, dat.data() + 82, 41, "C:\\RG\\MENUS\\");
    put_pstring(random, dat.data() + 123, 41, "The Sample Board");
    fill_random(random, dat.data() + 164, dat.size() - 164);
    return dat;
}

bytes make_exe(sample_random& random, std::int64_t size) {
    bytes exe(static_cast<std::size_t>(size));
    fill_random(random, exe.data(), exe.size());
    if (exe.size() >= 2) {
        exe[0] = 'M';
        exe[1] = 'Z';
    }
    return exe;
}

// Digits of a record's serial in its file names, enough to keep them unique.
int serial_digits(int records) {
    int digits = 3;
    for (long long room = 36LL * 36 * 36; room < records; room *= 36) ++digits;
    return digits;
}

// Spreads the serials 0, 1, 2, ... over all values of `digits` base-36
// digits, one to one (7919 shares no factor with 36), so names read like
// versions ("PKZ7A3") rather than counters, and stay unique.
int scrambled_serial(int serial, int digits, std::uint64_t offset) {
    std::uint64_t room = 1;
    for (int i = 0; i < digits; ++i) room *= 36;
    return static_cast<int>((static_cast<std::uint64_t>(serial) * 7919 + offset) % room);
}

// The options with every unset count given its value for this BBS.
sample_options settled(sample_options options) {
    if (!options.area_folders.empty()) {
        options.areas = static_cast<int>(options.area_folders.size());
        const auto in_data_folder = std::count(options.area_folders.begin(), options.area_folders.end(), '.');
        options.own_dir_areas = options.areas - static_cast<int>(in_data_folder);
    }
    if (!options.own_dir_areas) options.own_dir_areas = std::min(options.areas, 2);
    if (!options.empty_areas) options.empty_areas = std::min(std::max(options.areas - 1, 0), 1);
    return options;
}

void check_options(const sample_options& options) {
    require(!options.out.empty(), "--out is required");
    require(options.areas >= 0 && options.areas <= 32767, "--areas must lie between 0 and 32767");
    require(options.files >= 0, "--files must not be negative");
    require(*options.own_dir_areas >= 0 && *options.own_dir_areas <= options.areas,
            "--own-dir-areas must lie between 0 and --areas");
    require(std::all_of(options.area_folders.begin(), options.area_folders.end(),
                        [](char c) { return c == '.' || std::isalpha(static_cast<unsigned char>(c)); }),
            "--area-folders holds '.' and letters only");
    require(*options.empty_areas >= 0 && *options.empty_areas <= options.areas,
            "--empty-areas must lie between 0 and --areas");
    require(options.orphans >= 0, "--orphans must not be negative");
    require(options.described_percent >= 0 && options.described_percent <= 100,
            "--described-percent must lie between 0 and 100");
    require(options.bad_index_records >= 0 && options.bad_index_records <= options.files,
            "--bad-index-records must lie between 0 and --files");
    require(options.partial_record_areas >= 0, "--partial-record-areas must not be negative");
    require(!options.lines || *options.lines == 4 || *options.lines == 9, "--lines must be 4 or 9");
    require(options.layout.record_size == layout_146.record_size || options.layout.record_size == layout_148.record_size,
            "--layout must be 146 or 148");
    require(!options.exe_size || (*options.exe_size >= 0 && *options.exe_size <= (1LL << 30)),
            "--exe-size must lie between 0 and 1 GiB");
}

}  // namespace

sample_bbs generate(const sample_options& asked) {
    const sample_options options = settled(asked);
    check_options(options);
    sample_random random(options.seed);

    sample_bbs bbs;
    bbs.root = fs::absolute(options.out).lexically_normal();
    if (!bbs.root.has_filename() && bbs.root.has_relative_path()) bbs.root = bbs.root.parent_path();  // "x/" -> "x"
    bbs.lines_per_desc = options.lines ? *options.lines : (options.exe_size == exe_size_4_lines ? 4 : 9);
    bbs.layout = options.layout == layout_148 ? layout_148 : layout_146;
    const bool long_records = bbs.layout == layout_148;
    const record_style style{bbs.layout, long_records || options.dates};
    const std::size_t record_size = bbs.layout.record_size;
    bbs.exe_size = options.exe_size ? *options.exe_size
                                    : (long_records               ? exe_size_unknown
                                       : bbs.lines_per_desc == 4 ? exe_size_4_lines
                                                                 : exe_size_9_lines);
    bbs.data_folder = options.data_folder;
    bbs.data_dir_string = options.data_dir_string ? *options.data_dir_string
                                                  : host_directory_string(bbs.root / options.data_folder);
    require(bbs.data_dir_string.size() <= max_data_dir_length,
            "the data directory \"" + bbs.data_dir_string + "\" is longer than 40 characters; use a shorter --out");
    bbs.exe_file = join(options.exe_folder, "RENEGADE.EXE");
    bbs.dat_file = join(options.dat_folder, "RENEGADE.DAT");
    bbs.fbases_file = join(options.data_folder, "FBASES.DAT");
    bbs.extended_file = join(options.data_folder, "EXTENDED.DAT");
    bbs.extended_old_file = join(options.data_folder, "extended.old");
    bbs.extended_new_file = join(options.data_folder, "extended.new");

    const std::vector<area_plan> plans = plan_areas(random, options);
    const std::size_t block_bytes = block_size(bbs.lines_per_desc);

    // Which block each record points to: none, a block of its own, a block
    // an earlier record already points to, or a block zero-filled when its
    // file was deleted. Blocks [0, referenced) are pointed to, the orphans
    // follow; their places in EXTENDED.DAT are shuffled below.
    std::vector<bool> bad_record(static_cast<std::size_t>(options.files));
    mark_random(random, bad_record, options.bad_index_records, all_indices(options.files));
    std::vector<std::int32_t> record_block(static_cast<std::size_t>(options.files), -1);
    std::vector<bool> zero_block;
    for (std::size_t r = 0; r < record_block.size(); ++r) {
        if (bad_record[r]) continue;
        switch (roll_description(random, options.described_percent)) {
            case description_kind::none:
                continue;
            case description_kind::shared:
                if (!zero_block.empty()) {
                    record_block[r] = static_cast<std::int32_t>(random.below(zero_block.size()));
                    continue;
                }
                zero_block.push_back(true);  // no earlier block to share: a zero-filled one of its own
                break;
            case description_kind::zero_filled:
                zero_block.push_back(true);
                break;
            case description_kind::own:
                zero_block.push_back(false);
                break;
        }
        record_block[r] = static_cast<std::int32_t>(zero_block.size() - 1);
    }
    const std::size_t referenced = zero_block.size();
    for (int i = 0; i < options.orphans; ++i) zero_block.push_back(random.chance(15));
    const std::size_t block_count = zero_block.size();
    require(block_count <= static_cast<std::size_t>(INT32_MAX / 459), "too many description blocks");

    std::vector<std::int32_t> slot_of(block_count);
    std::iota(slot_of.begin(), slot_of.end(), 0);
    for (std::size_t i = block_count; i > 1; --i) std::swap(slot_of[i - 1], slot_of[random.below(i)]);
    // The cut block is a referenced one with text on every line, so that the
    // cut goes through a line of text.
    std::size_t cut_block = block_count;
    if (options.truncated_last_block) {
        require(referenced > 0, "--truncated-last-block needs at least one record with a description");
        cut_block = random.below(referenced);
        zero_block[cut_block] = false;
        const auto last = std::find(slot_of.begin(), slot_of.end(), static_cast<std::int32_t>(block_count - 1));
        std::swap(*last, slot_of[cut_block]);
    }

    bytes extended(block_count * block_bytes);
    for (std::size_t id = 0; id < block_count; ++id) {
        if (!zero_block[id])
            fill_description(random, extended.data() + static_cast<std::size_t>(slot_of[id]) * block_bytes,
                             bbs.lines_per_desc, id == cut_block);
    }
    if (options.truncated_last_block) extended.resize(extended.size() - (block_bytes / 2 + 3));

    // desc_index values that lie wholly outside EXTENDED.DAT.
    const auto blocks_in_file = static_cast<std::int32_t>(block_count);
    const std::int32_t bad_indices[] = {-2, blocks_in_file, INT32_MIN, INT32_MAX, blocks_in_file + 1000, -1000};
    std::size_t next_bad = 0;

    const std::string area_root = options.area_dir_prefix
                                      ? *options.area_dir_prefix
                                      : host_directory_string(bbs.root / options.area_folder);
    const char area_separator = area_root.find('\\') != std::string::npos ? '\\' : '/';

    bytes fbases;
    std::size_t record_number = 0;
    for (const area_plan& plan : plans) {
        sample_area area;
        area.dir_name = plan.dir_name;
        area.own_dir = plan.own_dir;
        area.area_dir = plan.own_dir ? area_root + plan.own_folder + area_separator : "C:\\RG\\FILES\\" + plan.dir_name + "\\";
        require(area.area_dir.size() <= max_area_dir_length,
                "the area directory \"" + area.area_dir + "\" is longer than 108 characters");
        area.folder = plan.own_dir ? join(options.area_folder, name_on_disk(plan.own_folder, options.umlauts))
                                   : options.data_folder;
        area.dir_file = join(area.folder, name_on_disk(plan.dir_name, options.umlauts) + ".DIR");
        area.old_file = join(area.folder, name_on_disk(plan.dir_name, options.umlauts) + ".OLD");
        area.records = plan.records;

        const bytes record = make_area_record(random, plan, area.area_dir);
        fbases.insert(fbases.end(), record.begin(), record.end());

        const int digits = serial_digits(plan.records);
        const std::uint64_t name_offset = random.next();
        auto file_name = [&](int serial) {
            return dos_file_name(random, scrambled_serial(serial, digits, name_offset), digits);
        };
        bytes dir(static_cast<std::size_t>(plan.records) * record_size);
        for (int i = 0; i < plan.records; ++i, ++record_number) {
            std::int32_t index = no_description;
            if (bad_record[record_number]) {
                index = bad_indices[next_bad++ % std::size(bad_indices)];
            } else if (record_block[record_number] >= 0) {
                index = slot_of[static_cast<std::size_t>(record_block[record_number])];
            }
            fill_file_record(random, style, dir.data() + static_cast<std::size_t>(i) * record_size, file_name(i),
                             index);
        }
        if (plan.partial_record) {
            bytes part(record_size);
            fill_file_record(random, style, part.data(), file_name(plan.records), no_description);
            dir.insert(dir.end(), part.begin(), part.begin() + random.between(1, static_cast<int>(record_size) - 1));
        }
        bbs.files[area.dir_file] = std::move(dir);

        if (options.stale_backups) {
            bytes old(2 * record_size);
            for (int i = 0; i < 2; ++i)
                fill_file_record(random, style, old.data() + i * record_size, dos_file_name(random, i, 3),
                                 static_cast<std::int32_t>(i));
            bbs.files[area.old_file] = std::move(old);
        }
        bbs.areas.push_back(std::move(area));
    }

    if (options.stale_backups) {
        bytes old(3 * block_bytes);
        for (int i = 0; i < 3; ++i) fill_description(random, old.data() + i * block_bytes, bbs.lines_per_desc);
        bbs.files[bbs.extended_old_file] = std::move(old);
    }
    bbs.files[bbs.fbases_file] = std::move(fbases);
    bbs.files[bbs.extended_file] = std::move(extended);
    bbs.files[bbs.dat_file] = make_renegade_dat(random, bbs.data_dir_string);
    bbs.files[bbs.exe_file] = make_exe(random, bbs.exe_size);

    for (const auto& [relative, content] : bbs.files) write_bytes(bbs.root / relative, content);
    return bbs;
}

}  // namespace sample
