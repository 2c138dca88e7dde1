/*
 * Checks on Windows that a file's contents are replaced in one step, with its access kept and no
 * temporary file left over. Each test starts in a scratch folder whose single file holds "old",
 * calls replace_file_atomically, then looks at the contents, the access or the number of files.
 * Two tests keep a handle open that blocks the replacement; when they close it decides whether the
 * call succeeds or gives up.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "config/atomic_file.hpp"
#include "config/user_folders.hpp"
#include "config/user_only_access.hpp"
#include "scratch_folder.hpp"
#include "user_only_check.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

class AtomicReplace : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the fixture itself holds
  // no handle that could block a replacement.
  void SetUp() override { std::ofstream(file_, std::ios::binary) << "old"; }

  std::string contents() const { return testing::file_contents(file_); }
  // Opens the file as an editor would: reading, without letting it be deleted
  // or replaced.
  HANDLE hold() const {
    // A failed open gives INVALID_HANDLE_VALUE, not null, so callers compare against that. They
    // also have to close the handle.
    return ::CreateFileW(file_.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::size_t files_in_folder() const {
    // A default-constructed iterator marks the end, so the distance is the number of entries; a
    // leftover temporary would make it 2.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

  // Members are initialised in the order declared, and each of these three is built from the one
  // before.
  testing::ScratchFolder scratch_{"atomic"};
  std::filesystem::path folder_ = scratch_.path();
  std::filesystem::path file_ = folder_ / "config.toml";
};

TEST_F(AtomicReplace, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  ASSERT_TRUE(replace_file_atomically(file_, "new\ncontents\n"));
  EXPECT_EQ(contents(), "new\ncontents\n");
  EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(AtomicReplace, KeepsTheAccessOfTheOldFile) {
  // Inherited from the folder: inherited again.
  ASSERT_TRUE(replace_file_atomically(file_, "new"));
  EXPECT_FALSE(testing::is_user_only(file_));
  // Set on the file itself (here, the user's alone): copied.
  std::filesystem::remove(file_);
  auto access = UserOnlyAccess::create(UserOnlyTarget::File);
  ASSERT_TRUE(access);
  // CREATE_NEW fails if the file exists, hence the removal above: the access given here applies
  // when a file is created.
  const HANDLE old = ::CreateFileW(file_.wstring().c_str(), GENERIC_WRITE, 0, access->attributes(),
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(old, INVALID_HANDLE_VALUE);
  ::CloseHandle(old);
  // Confirms the starting point, without which the last check could not show that the access was
  // carried over.
  ASSERT_TRUE(testing::is_user_only(file_));
  ASSERT_TRUE(replace_file_atomically(file_, "newer"));
  EXPECT_EQ(contents(), "newer");
  EXPECT_TRUE(testing::is_user_only(file_));
}

TEST_F(AtomicReplace, AFileThatWasNotThereIsTheUsersAlone) {
  const auto created = folder_ / "created.toml";
  ASSERT_TRUE(replace_file_atomically(created, "new"));
  EXPECT_TRUE(testing::is_user_only(created));
}

TEST_F(AtomicReplace, WaitsForAnotherProgramThatHoldsTheFileOpenBriefly) {
  const HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Closes the handle from a second thread while the call below is still trying.
  std::thread release([held] {
    std::this_thread::sleep_for(300ms);
    ::CloseHandle(held);
  });
  auto replaced = replace_file_atomically(file_, "new");
  // Joined before any ASSERT, which may return early: destroying a thread that is still joinable
  // ends the process.
  release.join();
  ASSERT_TRUE(replaced) << replaced.error().message();
  EXPECT_EQ(contents(), "new");
  EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(AtomicReplace, ReportsAFileHeldOpenLongerAndKeepsTheOldOne) {
  const HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle stays open for the whole call, so the call has to give up by itself. It is closed
  // before the checks so that none of them meets the lock.
  auto replaced = replace_file_atomically(file_, "new");
  ::CloseHandle(held);
  ASSERT_FALSE(replaced);
  // Only the beginning is compared, as the reason after the colon comes from the failure itself.
  EXPECT_TRUE(replaced.error().message().starts_with("Failed to write " + path_text(file_) + ": "))
      << replaced.error().message();
  EXPECT_EQ(contents(), "old");
  EXPECT_EQ(files_in_folder(), 1u);
}

}  // namespace
}  // namespace quorvane
