/*
 * Builds one JSON line per order action and hands it to the platform's file code. The time, broker
 * and account are added here, so callers give only what the action itself knows. Errors on the way
 * to the file come back as results and end in append as a warning, so the caller's action goes on.
 */
#include "orders/journal.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <vector>

#include "config/user_folders.hpp"
#include "models/json_or_null.hpp"
#include "orders/journal_file.hpp"

namespace quorvane {

namespace {

std::string utc_now_text() {
  // Rounding down to milliseconds fixes the fraction at three digits, as in 12:00:05.042.
  return date::format(
      "%FT%TZ", std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

// Creates the folders of `folder` that are missing, outermost first, each
// for the user alone.
Result<void> create_missing_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  std::error_code error;
  // Climbs from the folder towards the root and stops at the first one that exists. If
  // `state/quorvane` is missing under `.local`, the list holds `quorvane`, then `state`, and the
  // loop below goes through it backwards, because a folder can only be made inside its parent.
  for (std::filesystem::path at = folder;
       at.has_relative_path() && !std::filesystem::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
  }
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (auto created = create_user_only_folder(*at); !created) {
      return created;
    }
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> default_journal_path() {
  auto folder = application_state_folder();
  if (!folder) {
    return std::move(folder).error();
  }
  return *folder / "quorvane" / "journal.jsonl";
}

Journal::Journal(std::optional<std::filesystem::path> path, std::string broker, std::string account,
                 std::ostream& warnings)
    : path_(std::move(path)),
      broker_(std::move(broker)),
      account_(std::move(account)),
      warnings_(warnings) {}

void Journal::append(const JournalEntry& entry) {
  const nlohmann::json record = {
      {"time", utc_now_text()},
      {"broker", broker_},
      {"account", account_},
      {"action", entry.action},
      {"parameters", entry.parameters},
      {"request_id", json_or_null<nlohmann::json>(entry.request_id)},
      {"reply", json_or_null<nlohmann::json>(entry.reply)},
      {"error", json_or_null<nlohmann::json>(entry.error)},
      {"outcome", entry.outcome},
  };
  // Bytes that are not UTF-8 (a reply can hold anything) become U+FFFD
  // rather than losing the line.
  const std::string line =
      record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  // Held over the warning as well, so that lines from several threads do not mix in the stream.
  // The record's time was taken before this lock, so lines may stand slightly out of time order.
  const std::lock_guard lock(*appending_);
  if (auto written = write_line(line); !written) {
    warnings_ << fmt::format("Warning: the journal was not written: {}\n",
                             written.error().message());
  }
}

Result<void> Journal::write_line(const std::string& line) {
  if (!path_) {
    return BrokerError::io("no place for the journal (set XDG_STATE_HOME or HOME)");
  }
  // Checked on every append, so folders removed while the program runs are made again.
  if (auto created = create_missing_folders(path_->parent_path()); !created) {
    return created;
  }
  return append_journal_line(*path_, line);
}

}  // namespace quorvane
