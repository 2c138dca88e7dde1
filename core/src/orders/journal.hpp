#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "broker/result.hpp"

namespace quorvane {

// One order action as the journal keeps it. Nothing secret goes in here: no
// password, cookie or token is ever part of an order action.
struct JournalEntry {
  std::string action;  // "preview", "send", "cancel", "close", "locate-request", ...
  nlohmann::json parameters = nlohmann::json::object();
  std::optional<std::string> request_id;
  std::optional<std::string> reply;  // the broker's answer as text
  std::optional<std::string> error;  // or the error it ended in
  std::string outcome;               // what the program saw in the end
};

// $XDG_STATE_HOME/quorvane/journal.jsonl, ~/.local/state/quorvane/journal.jsonl
// when that is unset; an error when neither variable says where home is.
Result<std::filesystem::path> default_journal_path();

// The journal of order actions: one JSON line per action in a file created
// 0600. Each line is appended with one write under a lock file beside it and
// flushed to the disk before append returns, so the line of an order is on
// the disk before the order goes out; the time it takes does not grow with
// the journal. A kill during the write can leave a last line without its
// line end: readers ignore such a torn line and the next append cuts it off.
// A journal that cannot be written is a warning, never a failure of the
// action. Appends from several threads (the live view's actions) take turns.
class Journal {
 public:
  // `path` absent: journal nothing, but warn once when something is appended.
  Journal(std::optional<std::filesystem::path> path, std::string broker, std::string account,
          std::ostream& warnings);

  void append(const JournalEntry& entry);

 private:
  Result<void> write_line(const std::string& line);

  std::optional<std::filesystem::path> path_;
  std::string broker_;
  std::string account_;
  std::ostream& warnings_;
  std::unique_ptr<std::mutex> appending_ = std::make_unique<std::mutex>();
};

}  // namespace quorvane
