/*
 * Reads the journal below a state directory back for tests, as one JSON object per complete line,
 * and reduces those objects to their outcomes.
 */
#include "journal_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quorvane::testing {

std::filesystem::path journal_path(const std::filesystem::path& state_home) {
  return state_home / "quorvane" / "journal.jsonl";
}

std::vector<nlohmann::json> journal_lines(const std::filesystem::path& state_home) {
  std::vector<nlohmann::json> lines;
  // A missing file leaves the text empty and yields no lines, not a failure.
  std::ifstream file(journal_path(state_home));
  std::ostringstream whole;
  whole << file.rdbuf();
  std::string text = whole.str();
  // A last line without its line end was cut short by a kill: torn, not
  // part of the journal.
  text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
  std::istringstream lines_text(text);
  for (std::string line; std::getline(lines_text, line);) {
    // With exceptions off, bad JSON gives a value that is no object, so it fails the test and is
    // left out.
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
    outcomes.push_back(line.value("outcome", "<none>"));
  }
  return outcomes;
}

}  // namespace quorvane::testing
