// The layering of the source, read from its quoted includes (every one from
// the project root) in repair/, screen/ and platform/. A file may include a
// file of its own folder and of any folder lower in this order; folders on
// one level never include one another:
//
//   repair/run                               the run's sequence
//   repair/board, repair/scan, repair/swap   the stages the run calls
//   repair/state                             the run state they work on, the
//                                            run's end where a journal step fails
//   repair/journal, repair/findings          the swap journal; the check's list
//   repair/io
//   repair/formats                           includes nothing of repair/
//   screen/dos, screen/os2                   the back ends, over screen.h
//   screen                                   the message area
//   platform/console, platform/posix,        the stand-ins for the text screen;
//     platform/win32                         the file services of each platform
//   platform/shared                          what both file services share
//   platform                                 the file-services interface
//
// So screen/ and platform/ never include repair/, platform/ never includes
// screen/, and screen/ may include the file services and the console
// stand-ins it draws on. A folder missing from the order fails the test, so
// that a new one is placed in it.
//
// No file may include itself through other files either. A header and the
// source of the same name count as one unit here: including x.h brings in
// what x.cpp needs as well, and two units that need each other are one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source_root = VELTRASK_SOURCE_DIR;

struct layer {
    const char* folder;
    int level;  // a file includes its own folder and folders of a lower level
};

constexpr layer layering[] = {
    {"repair/run", 10},
    {"repair/board", 9},       {"repair/scan", 9},      {"repair/swap", 9},
    {"repair/state", 8},
    {"repair/journal", 7},     {"repair/findings", 7},
    {"repair/io", 6},
    {"repair/formats", 5},
    {"screen/dos", 4},         {"screen/os2", 4},
    {"screen", 3},
    {"platform/console", 2},   {"platform/posix", 2},   {"platform/win32", 2},
    {"platform/shared", 1},
    {"platform", 0},
};

// One `#include "..."` line.
struct include_line {
    std::string file;  // the including file, from the project root
    int line = 0;
    std::string target;

    std::string where() const { return file + ":" + std::to_string(line) + ": #include \"" + target + "\""; }
};

std::string folder_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash);
}

std::optional<int> level_of(const std::string& folder) {
    for (const layer& l : layering)
        if (folder == l.folder) return l.level;
    return std::nullopt;
}

// Every quoted include of every .h and .cpp file under the three folders,
// in the order of their paths.
std::vector<include_line> project_includes() {
    static const std::regex quoted_include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> files;
    for (const char* top : {"repair", "screen", "platform"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source_root / top)) {
            const fs::path& p = entry.path();
            if (entry.is_regular_file() && (p.extension() == ".h" || p.extension() == ".cpp"))
                files.push_back(p.lexically_relative(source_root).generic_string());
        }
    std::sort(files.begin(), files.end());
    std::vector<include_line> includes;
    for (const std::string& file : files) {
        std::ifstream in(source_root / file);
        std::string text;
        std::smatch match;
        for (int line = 1; std::getline(in, text); ++line)
            if (std::regex_search(text, match, quoted_include)) includes.push_back({file, line, match[1]});
    }
    return includes;
}

bool is_project_file(const std::string& path) { return fs::is_regular_file(source_root / path); }

TEST(include_layering, every_include_runs_down_the_layers) {
    const std::vector<include_line> includes = project_includes();
    ASSERT_FALSE(includes.empty()) << "no sources under " << source_root;
    for (const include_line& include : includes) {
        const std::string from = folder_of(include.file);
        const std::string to = folder_of(include.target);
        if (!is_project_file(include.target)) {
            ADD_FAILURE() << include.where() << ": no file of that name from the project root";
            continue;
        }
        if (from == to) continue;
        const std::optional<int> from_level = level_of(from);
        const std::optional<int> to_level = level_of(to);
        if (!from_level || !to_level) {
            ADD_FAILURE() << include.where() << ": " << (from_level ? to : from) << " has no place in the layering";
        } else if (*to_level == *from_level) {
            ADD_FAILURE() << include.where() << ": " << from << " and " << to << " never include one another";
        } else if (*to_level > *from_level) {
            ADD_FAILURE() << include.where() << ": " << to << " lies above " << from;
        }
    }
}

// A header and the source of the same name: "repair/scan/area_scan".
std::string unit_of(const std::string& file) { return fs::path(file).replace_extension().generic_string(); }

// What each unit includes of other units, each with the line that does it.
using unit_graph = std::map<std::string, std::vector<include_line>>;

unit_graph units_and_includes(const std::vector<include_line>& includes) {
    unit_graph graph;
    for (const include_line& include : includes) {
        std::vector<include_line>& edges = graph[unit_of(include.file)];
        if (is_project_file(include.target) && unit_of(include.target) != unit_of(include.file))
            edges.push_back(include);
    }
    return graph;
}

// A depth-first walk that names each include leading back to a unit still
// on the walk's path, with the includes that make the cycle.
class cycle_finder {
public:
    explicit cycle_finder(const unit_graph& graph) : graph_(graph) {}

    std::vector<std::string> cycles() {
        for (const auto& [unit, edges] : graph_) visit(unit);
        return found_;
    }

private:
    enum class state { on_path, done };

    void visit(const std::string& unit) {
        if (states_.count(unit)) return;
        states_[unit] = state::on_path;
        const auto edges = graph_.find(unit);
        if (edges != graph_.end())
            for (const include_line& include : edges->second) {
                const std::string next = unit_of(include.target);
                path_.push_back(&include);
                const auto seen = states_.find(next);
                if (seen == states_.end()) visit(next);
                else if (seen->second == state::on_path) found_.push_back(describe_cycle_to(next));
                path_.pop_back();
            }
        states_[unit] = state::done;
    }

    // The includes on the path from `unit` to the last one, which leads back to it.
    std::string describe_cycle_to(const std::string& unit) const {
        std::size_t first = path_.size() - 1;
        while (unit_of(path_[first]->file) != unit) --first;
        std::string text = unit + " includes itself:";
        for (std::size_t i = first; i < path_.size(); ++i) text += "\n  " + path_[i]->where();
        return text;
    }

    const unit_graph& graph_;
    std::map<std::string, state> states_;
    std::vector<const include_line*> path_;
    std::vector<std::string> found_;
};

TEST(include_layering, no_file_includes_itself_through_others) {
    const std::vector<include_line> includes = project_includes();
    ASSERT_FALSE(includes.empty()) << "no sources under " << source_root;
    const unit_graph graph = units_and_includes(includes);
    for (const std::string& cycle : cycle_finder(graph).cycles()) ADD_FAILURE() << cycle;
}

}  // namespace
