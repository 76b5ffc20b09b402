// Times a whole repair run of veltrask over a generated BBS and reports its
// wall time and peak memory. Usage:
//   repair_bench [--areas N] [--files N] [--runs N] [--program PATH]
// The defaults are a large BBS: 100 areas and 50,000 files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/file_tree.h"
#include "tools/sample_bbs.h"

namespace {

struct run_result {
    int exit_code = -1;
    double seconds = 0;
    long peak_kib = 0;
};

// Runs the program in `directory` without a terminal, its output discarded.
run_result run_program(const std::string& program, const std::filesystem::path& directory) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal: the screen goes to standard error
        if (chdir(directory.c_str()) != 0) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run_result result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peak_kib = usage.ru_maxrss;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    sample::sample_options options;
    options.areas = 100;
    options.files = 50000;
    options.orphans = 20000;
    options.seed = 42;
    int runs = 3;
    std::string program = VELTRASK_EXE;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--areas") options.areas = std::atoi(argv[i + 1]);
        else if (flag == "--files") options.files = std::atoi(argv[i + 1]);
        else if (flag == "--runs") runs = std::atoi(argv[i + 1]);
        else if (flag == "--program") program = argv[i + 1];
        else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            return 2;
        }
    }

    // Relative directories, so that the same options give the same bytes in
    // any folder.
    options.data_dir_string = "DATA/";
    options.area_dir_prefix = "AREAS/";
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("veltrask-bench-" + std::to_string(getpid()));
    const std::filesystem::path reference = root.string() + "-reference";
    std::printf("%d areas, %d files, %d runs of %s\n", options.areas, options.files, runs, program.c_str());
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        std::filesystem::remove_all(root);
        // The tree is written by a child process, so that the program started
        // afterwards is forked from a small process and its peak memory is its own.
        options.out = root;
        const pid_t writer = fork();
        if (writer == 0) {
            sample::generate(options);
            _exit(0);
        }
        int status = 0;
        waitpid(writer, &status, 0);
        const run_result result = run_program(program, root);

        // The check runs in a child too, so that this process stays small.
        const pid_t checker = fork();
        if (checker == 0) {
            std::filesystem::remove_all(reference);
            options.out = reference;
            const sample::repair_expectation expected = sample::expect_repair(sample::generate(options));
            _exit(sample::read_tree(root) == expected.tree_after ? 0 : 1);
        }
        waitpid(checker, &status, 0);
        const bool matches = result.exit_code == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!matches) ++failures;
        std::printf("run %d: exit %d, %.3f s, peak %ld KiB, output %s\n", run + 1, result.exit_code, result.seconds,
                    result.peak_kib, matches ? "as expected" : "WRONG");
    }
    std::filesystem::remove_all(reference);
    std::filesystem::remove_all(root);
    return failures == 0 ? 0 : 1;
}
