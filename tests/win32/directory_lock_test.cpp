// Directory locks on Win32: shared ones together, an exclusive one alone,
// against this process and another, and gone with the process that held it.
#include <string>

#include "platform/file_services.h"
#include "win32_fixture.h"

namespace win32_tests {
namespace {

// Takes locks on a DATA directory in several combinations and checks the three results of
// lock_directory: 0 when granted, 1 when another lock conflicts, -1 when the path cannot be
// locked. The first test sets locks of one process against each other and reuses the same lock
// objects once they are released. The second puts the rival lock in a holder_process, whose block
// bounds how long it lives.
class directory_lock_test : public win32_test {};

TEST_F(directory_lock_test, an_exclusive_lock_is_alone_and_shared_ones_are_together) {
    make_directory("DATA");
    const std::string data = path("DATA");
    platform::directory_lock first;
    platform::directory_lock second;
    ASSERT_EQ(platform::lock_directory(data.c_str(), false, &first), 0);
    EXPECT_EQ(platform::lock_directory((root() + "\\data\\").c_str(), false, &second), 0);  // any spelling
    platform::directory_lock exclusive;
    EXPECT_EQ(platform::lock_directory(data.c_str(), true, &exclusive), 1);
    EXPECT_EQ(exclusive.handle, -1);
    platform::unlock_directory(&first);
    // The second shared lock is still held, so releasing the first must not let the exclusive
    // request in.
    EXPECT_EQ(platform::lock_directory(data.c_str(), true, &exclusive), 1);
    platform::unlock_directory(&second);
    ASSERT_EQ(platform::lock_directory(data.c_str(), true, &exclusive), 0);
    // Released above, this object can be used again; the exclusive lock refuses both kinds, even
    // within its own process.
    EXPECT_EQ(platform::lock_directory(data.c_str(), true, &first), 1);
    EXPECT_EQ(platform::lock_directory(data.c_str(), false, &first), 1);
    // Nothing is made in the directory, and its files stay open to all.
    EXPECT_EQ(names_in("DATA"), std::vector<std::string>{});
    write_file("DATA\\FBASES.DAT", "f");
    platform::unlock_directory(&exclusive);
    platform::unlock_directory(&exclusive);  // safe twice
    // A grant here shows that the repeated unlock left the directory free.
    ASSERT_EQ(platform::lock_directory(data.c_str(), false, &first), 0);
    platform::unlock_directory(&first);
    // A missing directory and a plain file give -1, so a caller can tell them from a conflict,
    // which gives 1.
    EXPECT_EQ(platform::lock_directory(path("NONE").c_str(), false, &first), -1);
    EXPECT_EQ(platform::lock_directory(path("DATA\\FBASES.DAT").c_str(), false, &first), -1);
}

TEST_F(directory_lock_test, a_lock_of_another_process_conflicts_until_it_ends) {
    make_directory("DATA");
    const std::string data = path("DATA");
    platform::directory_lock lock;
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("lock-exclusive", data));
        EXPECT_EQ(platform::lock_directory(data.c_str(), false, &lock), 1);
        EXPECT_EQ(platform::lock_directory(data.c_str(), true, &lock), 1);
    }
    {
        holder_process holder;
        ASSERT_TRUE(holder.start("lock-shared", data));
        EXPECT_EQ(platform::lock_directory(data.c_str(), true, &lock), 1);
        ASSERT_EQ(platform::lock_directory(data.c_str(), false, &lock), 0);
        platform::unlock_directory(&lock);
    }
    // The holders ended without unlocking.
    ASSERT_EQ(platform::lock_directory(data.c_str(), true, &lock), 0);
    // The roles are reversed: this process holds the exclusive lock, so the holder cannot get its
    // shared one and its start reports false.
    holder_process refused;
    EXPECT_FALSE(refused.start("lock-shared", data));
    platform::unlock_directory(&lock);
}

}  // namespace
}  // namespace win32_tests
