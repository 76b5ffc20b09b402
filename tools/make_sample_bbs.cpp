// make_sample_bbs: writes a sample Renegade BBS into a folder and, on
// request, prints what a correct description repair must make of it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "tools/sample_bbs.h"

namespace {

// Printed by --help on stdout and by fail on stderr. The defaults are quoted as plain text, so a
// changed default has to be changed here too. The literals around the umlauts are split because a
// hex escape takes in every hex digit that follows, and the B and E of "BER" are hex digits.
constexpr const char usage[] =
    "usage: make_sample_bbs --out DIR [options]\n"
    "Writes a sample Renegade BBS (RENEGADE.EXE, RENEGADE.DAT, FBASES.DAT, .DIR files,\n"
    "EXTENDED.DAT) into DIR, the same bytes for the same options.\n"
    "\n"
    "  --out DIR                 the tree's root (created when missing)\n"
    "  --areas N                 file areas in FBASES.DAT (default 12)\n"
    "  --files N                 file records over all areas (default 400)\n"
    "  --seed S                  random seed (default 1)\n"
    "  --lines 9|4               lines per description; picks the RENEGADE.EXE size\n"
    "                            (92032 or 85216) unless --exe-size is given\n"
    "  --exe-size BYTES          size of RENEGADE.EXE (85216 means 4 lines unless --lines)\n"
    "  --layout 146|148          bytes of each file record (default 146); 148 is the layout\n"
    "                            of Renegade's builds from 1999 on, with 10-character upload\n"
    "                            dates and, unless --exe-size, a RENEGADE.EXE size of no\n"
    "                            known version (run veltrask with //F)\n"
    "  --dates                   8-character upload dates in 146-byte records too\n"
    "  --data-dir-string STR     the data directory as RENEGADE.DAT holds it, at most 40\n"
    "                            characters (default: DIR/DATA/ as an absolute path)\n"
    "  --area-dir-prefix STR     start of each own-directory area's directory in FBASES.DAT\n"
    "                            (default: DIR/AREAS/ as an absolute path)\n"
    "  --exe-folder F            folder of RENEGADE.EXE inside DIR (default: DIR itself)\n"
    "  --dat-folder F            folder of RENEGADE.DAT inside DIR (default: DIR itself)\n"
    "  --data-folder F           data folder inside DIR (default DATA)\n"
    "  --area-folder F           folder of the own-directory areas inside DIR (default AREAS)\n"
    "  --own-dir-areas N         areas whose .DIR lies in their own folder (default 2,\n"
    "                            fewer with fewer areas)\n"
    "  --area-folders PATTERN    where each area's .DIR lies, in FBASES.DAT order: '.' the\n"
    "                            data folder, a letter a folder of its own shared by every\n"
    "                            area with that letter (sets --areas and --own-dir-areas)\n"
    "  --umlauts cp437|utf8      the first two areas' .DIR files (and own folders) named\n"
    "                            \xC3\x9C" "BER and \xC3\x84" "RGER, in code page 437 in FBASES.DAT; on disk\n"
    "                            in those bytes (cp437) or in UTF-8 (utf8)\n"
    "  --empty-areas N           areas with an empty .DIR (default 1, none with one area)\n"
    "  --orphans N               blocks that no record points to (default 40)\n"
    "  --described-percent N     share of the records that point to a block, 0 to 100\n"
    "                            (default 75)\n"
    "  --bad-index-records N     records whose desc_index lies outside EXTENDED.DAT\n"
    "  --truncated-last-block    EXTENDED.DAT ends inside a referenced block\n"
    "  --partial-record-areas N  .DIR files that end in part of a record\n"
    "  --stale-backups           extended.old and .OLD files of an earlier run\n"
    "  --print-expectation       print each record's description before and after a\n"
    "                            correct repair, and the three counters\n"
    "  --help                    this text\n";

// Exit status 2 marks a bad command line, while main returns 1 when generating fails. Because this
// never returns, callers can use it in place of a return value.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_sample_bbs: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

long long number(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // strtoll leaves errno alone on success, which is why it is cleared first. An unchanged end
    // means no digits at all, as with an empty argument, and a character left at end rejects "12x"
    // and "0x10"; a value beyond long long sets errno.
    if (errno != 0 || end == text || *end != '\0') fail(std::string(option) + " wants a number, not \"" + text + "\"");
    return value;
}

int small_number(const char* option, const char* text) {
    const long long value = number(option, text);
    // The bounds keep the cast to int lossless where int has 32 bits: 3000000000 stops here.
    // Negative numbers such as -5 pass, and check_options in tools/sample_bbs.cpp turns them down
    // for the counts.
    if (value < -1000000000LL || value > 1000000000LL) fail(std::string(option) + " is out of range");
    return static_cast<int>(value);
}

// Prints two lines of text below each record's heading, in area and then record order, from the
// result of expect_repair. An item's area is a position in bbs.areas, so both must come from the
// same sample_bbs.
void print_expectation(const sample::sample_bbs& bbs) {
    const sample::repair_expectation expectation = sample::expect_repair(bbs);
    for (const sample::record_expectation& item : expectation.records) {
        std::printf("%s record %d \"%s\" desc_index %d -> %d\n", bbs.areas[static_cast<std::size_t>(item.area)].dir_name.c_str(),
                    item.record, item.file_name.c_str(), item.old_index, item.new_index);
        // An empty block prints as "(none)", both for a record without a description and for an
        // index outside EXTENDED.DAT; the old index in the heading tells the two apart.
        std::printf("  before: %s\n", sample::describe_block(item.before, bbs.lines_per_desc).c_str());
        std::printf("  after:  %s\n", sample::describe_block(item.after, bbs.lines_per_desc).c_str());
    }
    std::printf("files_processed %d\nfiles_described %d\nremoved %d\n", expectation.files_processed,
                expectation.files_described, expectation.removed);
}

}  // namespace

// Collects the whole command line before anything is generated, so options may come in any order
// and a repeated one keeps its last value. Only what needs no other option is checked here;
// generate checks the rest.
int main(int argc, char** argv) {
    sample::sample_options options;
    bool expectation = false;
    for (int i = 1; i < argc; ++i) {
        // The view refers to the argument's own text, so it still names the option after value()
        // has moved i on.
        const std::string_view option = argv[i];
        // Captures i by reference and steps it onto the value, so the loop's own ++i lands on the
        // next option: with --out at 1, the value is read at 2 and parsing resumes at 3. The next
        // argument is taken whatever it looks like, even if it begins with "--".
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail(std::string(option) + " wants a value");
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (option == "--out") {
            options.out = value();
        } else if (option == "--areas") {
            options.areas = small_number(argv[i], value());
        } else if (option == "--files") {
            options.files = small_number(argv[i], value());
        } else if (option == "--seed") {
            // A negative seed wraps around to a large unsigned one, so -1 becomes 2^64 - 1.
            options.seed = static_cast<std::uint64_t>(number(argv[i], value()));
        } else if (option == "--lines") {
            options.lines = small_number(argv[i], value());
        } else if (option == "--exe-size") {
            // Uses number because the limit in check_options, 1 GiB or 1073741824, lies above what
            // small_number lets through.
            options.exe_size = number(argv[i], value());
        } else if (option == "--layout") {
            const int size = small_number(argv[i], value());
            // Has to be checked before the number is turned into a layout, since the choice below
            // would take 147 for 146.
            if (size != 146 && size != 148) fail("--layout must be 146 or 148");
            options.layout = size == 148 ? sample::layout_148 : sample::layout_146;
        } else if (option == "--dates") {
            options.dates = true;
        } else if (option == "--data-dir-string") {
            options.data_dir_string = value();
        } else if (option == "--area-dir-prefix") {
            // generate puts the area's folder name straight after this text, so the prefix needs
            // its own closing separator: "D:\FILES" and "GAMES" would give "D:\FILESGAMES\". A
            // backslash anywhere in the prefix makes the closing separator a backslash too.
            options.area_dir_prefix = value();
        } else if (option == "--exe-folder") {
            options.exe_folder = value();
        } else if (option == "--dat-folder") {
            options.dat_folder = value();
        } else if (option == "--data-folder") {
            options.data_folder = value();
        } else if (option == "--area-folder") {
            options.area_folder = value();
        } else if (option == "--own-dir-areas") {
            options.own_dir_areas = small_number(argv[i], value());
        } else if (option == "--area-folders") {
            // One character per area: ".AAB" means four areas, three of them outside the data
            // folder and two of those sharing a folder. settled applies this after parsing, so it
            // overrides --areas and --own-dir-areas wherever they stand.
            options.area_folders = value();
        } else if (option == "--umlauts") {
            const std::string_view storage = value();
            if (storage != "cp437" && storage != "utf8") fail("--umlauts must be cp437 or utf8");
            options.umlauts = storage == "utf8" ? sample::umlaut_names::utf8 : sample::umlaut_names::cp437_bytes;
        } else if (option == "--empty-areas") {
            // Giving 0 differs from leaving the option out: settled fills in only an unset count,
            // with 1 as soon as there are two areas.
            options.empty_areas = small_number(argv[i], value());
        } else if (option == "--orphans") {
            options.orphans = small_number(argv[i], value());
        } else if (option == "--described-percent") {
            options.described_percent = small_number(argv[i], value());
        } else if (option == "--bad-index-records") {
            options.bad_index_records = small_number(argv[i], value());
        } else if (option == "--truncated-last-block") {
            // Needs a record that points to a block, so together with --described-percent 0
            // generate throws and the exit status is 1.
            options.truncated_last_block = true;
        } else if (option == "--partial-record-areas") {
            options.partial_record_areas = small_number(argv[i], value());
        } else if (option == "--stale-backups") {
            options.stale_backups = true;
        } else if (option == "--print-expectation") {
            // Changes only what is printed; the tree is written either way.
            expectation = true;
        } else {
            fail("unknown option \"" + std::string(option) + "\"");
        }
    }
    if (options.out.empty()) fail("--out is required");

    try {
        // The files are written as the last step of generate, so refused options leave the folder
        // untouched, but a failed write can leave part of a tree. The result holds the same bytes
        // in memory, and both reports below work from it without reading the disk.
        const sample::sample_bbs bbs = sample::generate(options);
        if (expectation) {
            print_expectation(bbs);
        } else {
            std::printf("Renegade BBS written to %s\n", bbs.root.string().c_str());
            std::printf("  RENEGADE.EXE %lld bytes (%d lines per description)\n", static_cast<long long>(bbs.exe_size),
                        bbs.lines_per_desc);
            if (bbs.layout == sample::layout_148) std::printf("  file records of 148 bytes\n");
            std::printf("  data directory \"%s\"\n", bbs.data_dir_string.c_str());
            std::printf("  %zu areas, %zu bytes of EXTENDED.DAT\n", bbs.areas.size(),
                        bbs.bytes_of(bbs.extended_file).size());
        }
    } catch (const std::exception& error) {
        // No program name is added, because the messages of require already start with it.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
