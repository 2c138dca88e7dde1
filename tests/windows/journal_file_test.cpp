#include "journal/journal_file.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/user_folders.hpp"

namespace quorvane {
namespace {

class WindowsJournalFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              path_from_text("quorvane-journal-\xC3\xA9-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    file_ = folder_ / "journal.jsonl";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string contents() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

TEST_F(WindowsJournalFile, AppendsWholeLinesToANewFile) {
  ASSERT_TRUE(append_journal_line(file_, "{\"a\":1}\n"));
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, ATornLastLineIsCutOffBeforeTheNextAppend) {
  std::ofstream(file_, std::ios::binary) << "{\"a\":1}\n{\"torn\":";
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, AFileOfOnlyATornLineStartsAgain) {
  std::ofstream(file_, std::ios::binary) << std::string(70000, 'x');
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, AMissingFolderIsReportedWithThePath) {
  const auto inside = folder_ / "missing" / "journal.jsonl";
  auto appended = append_journal_line(inside, "{}\n");
  ASSERT_FALSE(appended);
  EXPECT_TRUE(appended.error().message().find(path_text(inside.parent_path())) !=
              std::string::npos)
      << appended.error().message();
}

}  // namespace
}  // namespace quorvane
