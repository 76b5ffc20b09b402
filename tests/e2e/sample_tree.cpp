/*
 * Gives each test a scratch folder that goes away with its object, and runs the sample generator
 * with its output set to a given folder. The folder's path is kept short because the sample tree
 * stores its own path in a field of limited length.
 */
#include "tests/e2e/sample_tree.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Longest $TMPDIR used: room for "/veltrask-XXXXXX/bbs/DATA/" within 40.
constexpr std::size_t max_tmpdir_length = 12;

}  // namespace

temp_dir::temp_dir() {
    std::string base = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR");
        tmpdir != nullptr && *tmpdir != '\0' && std::strlen(tmpdir) <= max_tmpdir_length)
        base = tmpdir;
    // mkdtemp replaces the six X in place, so the pattern holds the real path afterwards.
    std::string pattern = base + "/veltrask-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed under " + base);
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // A file or folder a test made read-only must not stop the removal.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Each folder gets its permissions before increment steps into it.
    for (auto entry = fs::recursive_directory_iterator(path_, ignored); entry != fs::recursive_directory_iterator();
         entry.increment(ignored)) {
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

sample::sample_bbs make_sample(const fs::path& root, sample::sample_options options) {
    options.out = root;
    return sample::generate(options);
}

}  // namespace e2e
