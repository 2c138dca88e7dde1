/*
 * Runs append_journal_line and create_user_only_folder against real files. The fixture creates a
 * scratch folder but no journal file, so a test that needs earlier content writes it first.
 * Results are judged either by comparing the whole file byte for byte or by reading access lists
 * back with is_user_only.
 */
#include "orders/journal_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/user_folders.hpp"
#include "scratch_folder.hpp"
#include "user_only_check.hpp"

namespace quorvane {
namespace {

class WindowsJournalFile : public ::testing::Test {
 protected:
  std::string contents() const { return testing::file_contents(file_); }

  // Must stay the first member: folder_ and file_ are initialised from it in declaration order,
  // and it removes the folder when the test ends.
  testing::ScratchFolder scratch_{"journal"};
  std::filesystem::path folder_ = scratch_.path();
  std::filesystem::path file_ = folder_ / "journal.jsonl";
};

TEST_F(WindowsJournalFile, AppendsWholeLinesToANewFile) {
  ASSERT_TRUE(append_journal_line(file_, "{\"a\":1}\n"));
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, TheFolderTheFileAndTheLockAreTheUsersAlone) {
  const auto folder = folder_ / "quorvane";
  ASSERT_TRUE(create_user_only_folder(folder));
  const auto file = folder / "journal.jsonl";
  ASSERT_TRUE(append_journal_line(file, "{}\n"));
  EXPECT_TRUE(testing::is_user_only(folder));
  EXPECT_TRUE(testing::is_user_only(file));
  // Appending with += extends the file name to journal.jsonl.lock; the / operator would name a
  // child of the file instead.
  auto lock = file;
  lock += ".lock";
  EXPECT_TRUE(testing::is_user_only(lock));
  // The scratch folder above inherits its access from the temporary folder.
  EXPECT_FALSE(testing::is_user_only(folder_));
}

TEST_F(WindowsJournalFile, AFolderThereAlreadyIsLeftAsItIs) {
  ASSERT_TRUE(create_user_only_folder(folder_));
  EXPECT_FALSE(testing::is_user_only(folder_));
}

TEST_F(WindowsJournalFile, ATornLastLineIsCutOffBeforeTheNextAppend) {
  // Binary mode keeps \n as one byte. The temporary stream closes at the end of this statement, so
  // the bytes are on file before the append opens it.
  std::ofstream(file_, std::ios::binary) << "{\"a\":1}\n{\"torn\":";
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"a\":1}\n{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, AFileOfOnlyATornLineStartsAgain) {
  // With no newline in all 70000 bytes there is no whole line to keep, so the new line must end up
  // alone.
  std::ofstream(file_, std::ios::binary) << std::string(70000, 'x');
  ASSERT_TRUE(append_journal_line(file_, "{\"b\":2}\n"));
  EXPECT_EQ(contents(), "{\"b\":2}\n");
}

TEST_F(WindowsJournalFile, AMissingFolderIsReportedWithThePath) {
  const auto inside = folder_ / "missing" / "journal.jsonl";
  auto appended = append_journal_line(inside, "{}\n");
  ASSERT_FALSE(appended);
  // Searching for the parent folder also accepts a message that gives the full file path, since
  // that text begins with it.
  EXPECT_TRUE(appended.error().message().find(path_text(inside.parent_path())) != std::string::npos)
      << appended.error().message();
}

}  // namespace
}  // namespace quorvane
