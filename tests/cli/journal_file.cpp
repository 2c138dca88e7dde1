/*
 * Locates and reads the program's journal for the tests; a missing file reads as no lines.
 */
#include "journal_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace quorvane::testing {

std::filesystem::path journal_path(const std::filesystem::path& state_home) {
  return state_home / "quorvane" / "journal.jsonl";
}

std::vector<nlohmann::json> journal_lines(const std::filesystem::path& state_home) {
  std::vector<nlohmann::json> lines;
  std::ifstream file(journal_path(state_home));
  for (std::string line; std::getline(file, line);) {
    // With exceptions off, bad JSON becomes a discarded value, which is not an object. Valid JSON
    // such as [1] is refused the same way.
    auto parsed = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << "not a journal line: " << line;
    if (parsed.is_object()) {
      lines.push_back(std::move(parsed));
    }
  }
  return lines;
}

std::vector<std::string> journal_outcomes(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> outcomes;
  for (const auto& line : lines) {
    // The placeholder keeps outcomes aligned with their lines.
    outcomes.push_back(line.value("outcome", "<none>"));
  }
  return outcomes;
}

}  // namespace quorvane::testing
