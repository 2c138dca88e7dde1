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
#include "scratch_folder.hpp"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

class AtomicReplace : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(file_, std::ios::binary) << "old"; }

  std::string contents() const { return testing::file_contents(file_); }
  // Opens the file as an editor would: reading, without letting it be deleted
  // or replaced.
  HANDLE hold() const {
    return ::CreateFileW(file_.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::size_t files_in_folder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

  testing::ScratchFolder scratch_{"atomic"};
  std::filesystem::path folder_ = scratch_.path();
  std::filesystem::path file_ = folder_ / "config.toml";
};

TEST_F(AtomicReplace, ReplacesTheFileAndLeavesNoTemporaryBehind) {
  ASSERT_TRUE(replace_file_atomically(file_, "new\ncontents\n"));
  EXPECT_EQ(contents(), "new\ncontents\n");
  EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(AtomicReplace, WaitsForAnotherProgramThatHoldsTheFileOpenBriefly) {
  const HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    std::this_thread::sleep_for(300ms);
    ::CloseHandle(held);
  });
  auto replaced = replace_file_atomically(file_, "new");
  release.join();
  ASSERT_TRUE(replaced) << replaced.error().message();
  EXPECT_EQ(contents(), "new");
  EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(AtomicReplace, ReportsAFileHeldOpenLongerAndKeepsTheOldOne) {
  const HANDLE held = hold();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto replaced = replace_file_atomically(file_, "new");
  ::CloseHandle(held);
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error().message().starts_with("Failed to write " + path_text(file_) + ": "))
      << replaced.error().message();
  EXPECT_EQ(contents(), "old");
  EXPECT_EQ(files_in_folder(), 1u);
}

}  // namespace
}  // namespace quorvane
