// Records read in large pieces: each read a batch of whole records side by
// side, the last one short, and a visitor that has seen enough stops the
// reading there, whether it takes batches or single records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_services.h"
#include "repair/io/checked_io.h"
#include "tools/file_tree.h"

namespace repair {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t record_size = 3;
constexpr std::size_t record_count = 7;

class record_batches : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(root);
        // Records "aaa", "bbb", ... "ggg", and two bytes of an eighth that no
        // read may reach.
        sample::bytes dir;
        for (std::size_t i = 0; i < record_count; ++i) dir.insert(dir.end(), record_size, static_cast<std::uint8_t>('a' + i));
        dir.insert(dir.end(), 2, std::uint8_t{'z'});
        sample::write_bytes(root / "AREA.DIR", dir);
        file = open_or_fail((root / "AREA.DIR").c_str(), "rb", platform::deny_none);
    }
    void TearDown() override {
        platform::stream_close(file);
        fs::remove_all(root);
    }

    const fs::path root = fs::temp_directory_path() / ("veltrask-record-batches-" + std::to_string(getpid()));
    platform::stream* file = nullptr;
    // Room for two records and a byte that a third does not fit in.
    std::uint8_t buffer[2 * record_size + 1] = {};
};

TEST_F(record_batches, come_whole_and_in_order_and_the_last_is_short) {
    std::vector<std::string> batches;
    read_record_batches(file, "AREA.DIR", record_size, record_count, buffer, sizeof buffer, false,
                        [&](const std::uint8_t* records, std::size_t count) {
                            batches.emplace_back(reinterpret_cast<const char*>(records), count * record_size);
                            return true;
                        });
    EXPECT_EQ(batches, (std::vector<std::string>{"aaabbb", "cccddd", "eeefff", "ggg"}));
}

TEST_F(record_batches, a_visitor_that_has_seen_enough_stops_the_reading) {
    int batches = 0;
    read_record_batches(file, "AREA.DIR", record_size, record_count, buffer, sizeof buffer, false,
                        [&](const std::uint8_t*, std::size_t) { return ++batches < 2; });
    EXPECT_EQ(batches, 2);
    EXPECT_EQ(platform::stream_tell(file), static_cast<std::int32_t>(4 * record_size)) << "no read after the stop";

    seek_or_fail(file, 0, "AREA.DIR");
    std::string seen;
    read_records(file, "AREA.DIR", record_size, record_count, buffer, sizeof buffer, false,
                 [&](const std::uint8_t* record) {
                     seen += static_cast<char>(record[0]);
                     return record[0] != 'e';
                 });
    EXPECT_EQ(seen, "abcde");
}

}  // namespace
}  // namespace repair
