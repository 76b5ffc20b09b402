// Shape definitions and the generator run for each.
#include "bench/shapes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <sstream>
#include <stdexcept>

#include "bench/child_process.h"
#include "bench/interrupt.h"

namespace bench {
namespace {

// Turns shape names into board dimensions, dimensions into generator options, and options into the
// two trees a shape is measured with. shape_options is the one source of those options, so
// essential_arguments gives the floor the same record size and line count as the generated board.
// The seed and percentages are fixed, so a shape and layout ask for the same board in each run.
constexpr int described_percent = 60;
constexpr int orphans_percent_of_described = 40;
constexpr std::uint64_t seed = 42;

// "AxF" with both counts positive; false for anything else.
bool read_counts(const std::string& name, int& areas, int& files_per_area) {
    char extra = 0;
    // The trailing %c catches leftovers: "50x2000" converts two fields, "50x2000k" three and "50x"
    // one, and only two is accepted.
    return std::sscanf(name.c_str(), "%dx%d%c", &areas, &files_per_area, &extra) == 2 && areas > 0 &&
           files_per_area > 0;
}

void write_trees_in_this_process(const shape& bbs, sample::record_layout layout, const std::filesystem::path& pristine,
                                 const std::filesystem::path& expected) {
    const sample::sample_bbs written = sample::generate(shape_options(bbs, pristine, layout));
    const sample::repair_expectation repaired = sample::expect_repair(written);
    for (const auto& [relative, content] : repaired.tree_after) sample::write_bytes(expected / relative, content);
}

}  // namespace

std::vector<shape> standard_shapes() {
    return {
        {"500x2000", 500, 2000, false},
        {"5000x200", 5000, 200, true},
        {"50x2000", 50, 2000, false},
    };
}

std::vector<shape> parse_shapes(const std::string& list) {
    std::vector<shape> shapes;
    std::istringstream names(list);
    std::string name;
    while (std::getline(names, name, ',')) {
        bool standard = false;
        // Known names go first because 5000x200 also puts its .DIR files in the data directory,
        // which a custom shape does not.
        for (const shape& known : standard_shapes()) {
            if (known.name != name) continue;
            shapes.push_back(known);
            standard = true;
        }
        if (standard) continue;
        shape custom{name, 0, 0, false};
        // An empty name between two commas fails here too, while a comma at the end of the list
        // adds no name.
        if (!read_counts(name, custom.areas, custom.files_per_area))
            throw std::invalid_argument("--shapes: \"" + name + "\" is not AREASxFILES, such as 50x2000");
        shapes.push_back(custom);
    }
    if (shapes.empty()) throw std::invalid_argument("--shapes: no shape given");
    return shapes;
}

std::vector<std::string> essential_arguments(const shape& bbs, sample::record_layout layout) {
    // Only `lines` is read, so the output path can stay empty; shape_options sets it for every
    // shape, which makes the dereference valid.
    return {std::to_string(layout.record_size), std::to_string(*shape_options(bbs, {}, layout).lines)};
}

sample::sample_options shape_options(const shape& bbs, const std::filesystem::path& out, sample::record_layout layout) {
    sample::sample_options options;
    options.out = out;
    options.areas = bbs.areas;
    options.files = static_cast<int>(bbs.records());  // the generator's count is over all areas
    options.described_percent = described_percent;
    // The share is of the described files, not of all: 1,000,000 records give 600,000 described
    // and 240,000 orphans.
    options.orphans = static_cast<int>(bbs.records() * described_percent / 100 * orphans_percent_of_described / 100);
    options.lines = 9;
    options.layout = layout;
    options.seed = seed;
    options.data_dir_string = "DATA/";
    options.area_dir_prefix = "AREAS/";
    if (bbs.dirs_in_data_folder) options.own_dir_areas = 0;
    return options;
}

void write_shape_trees(const shape& bbs, sample::record_layout layout, const std::filesystem::path& pristine,
                       const std::filesystem::path& expected) {
    const pid_t writer = fork();
    if (writer < 0) throw std::runtime_error("fork failed");
    if (writer == 0) {
        // An exception must not leave the child: it would unwind into the caller's copied stack,
        // where work_folder's destructor deletes the folder the parent is using.
        try {
            write_trees_in_this_process(bbs, layout, pristine, expected);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            _exit(1);
        }
        // _exit skips the stdio flush and exit handlers, so output buffered before the fork is not
        // written twice.
        _exit(0);
    }
    set_current_child(writer);
    if (wait_for_exit(writer) != 0) throw std::runtime_error("generating the " + bbs.name + " tree failed");
}

}  // namespace bench
