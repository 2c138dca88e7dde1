/*
 * Turns an order action into one JSON line and adds it to the journal by rewriting the file under
 * a lock. append builds the line and turns a failure into a warning, while write_line does the
 * file work and returns at the first step that fails. The lock is a local of write_line declared
 * before the read, so it spans both the read and the replacement; narrowing it would let two
 * processes overwrite each other's lines. Each append reads the entire journal, so its cost grows
 * with the file.
 */
#include "journal/journal.hpp"

#include <date/date.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "config/atomic_file.hpp"
#include "config/file_descriptor.hpp"
#include "config/user_folders.hpp"
#include "models/json_or_null.hpp"

namespace quorvane {

namespace {

std::string utc_now_text() {
  // %T prints as many decimals as the time's own precision has, so the floor to milliseconds fixes
  // three of them, as in "09:30:00.125Z".
  return date::format(
      "%FT%TZ", std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()));
}

std::string system_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

Result<std::filesystem::path> default_journal_path() {
  // Only an absolute path is accepted here, as the XDG base directory rules ask; HOME may be any
  // path.
  if (auto state = folder_from_environment("XDG_STATE_HOME", PathRule::AbsoluteOnly)) {
    return *state / "quorvane" / "journal.jsonl";
  }
  if (auto home = folder_from_environment("HOME", PathRule::AnyPath)) {
    return *home / ".local" / "state" / "quorvane" / "journal.jsonl";
  }
  return BrokerError::config("Cannot determine the state directory: HOME is not set");
}

Journal::Journal(std::optional<std::filesystem::path> path, std::string broker, std::string account,
                 std::ostream& warnings)
    : path_(std::move(path)),
      broker_(std::move(broker)),
      account_(std::move(account)),
      warnings_(warnings) {}

void Journal::append(const JournalEntry& entry) {
  // Absent values are written as null, so each line carries the same nine keys. The compact dump
  // escapes line breaks inside strings, which keeps a reply of several lines on one journal line.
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
  if (auto written = write_line(line); !written) {
    warnings_ << fmt::format("Warning: the journal was not written: {}\n",
                             written.error().message());
  }
}

Result<void> Journal::write_line(const std::string& line) {
  if (!path_) {
    return BrokerError::io("no place for the journal (set XDG_STATE_HOME or HOME)");
  }
  const auto fail = [&](const std::filesystem::path& path, int error) {
    return BrokerError::io(fmt::format("{}: {}", path.string(), system_error_text(error)));
  };
  std::error_code error;
  std::filesystem::create_directories(path_->parent_path(), error);
  if (error) {
    return BrokerError::io(fmt::format("{}: {}", path_->parent_path().string(), error.message()));
  }
  // Appenders take turns: each reads the journal and replaces it whole.
  const std::filesystem::path lock_path = path_->string() + ".lock";
  // The lock has its own file because the rename puts a new file in the journal's place: a lock on
  // the journal itself would stay with the old one. O_NOFOLLOW refuses a symbolic link as the last
  // part of the path.
  FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  // Waits without a time limit while another process holds the lock. errno belongs to whichever of
  // the two calls failed.
  if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) {
    return fail(lock_path, errno);
  }
  std::string contents;
  FileDescriptor old_file(::open(path_->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // A missing journal is the first append: contents stays empty and the replacement creates the
  // file.
  if (old_file.get() < 0 && errno != ENOENT) {
    return fail(*path_, errno);
  }
  // Going on after a failed read would replace the journal with a shortened one and lose earlier
  // lines.
  if (old_file.get() >= 0 && !read_all(old_file.get(), contents)) {
    return fail(*path_, errno);
  }
  // A single append is not safe from a kill: a write longer than a page can
  // stop part way. The rename leaves the old journal or the new one, whole.
  contents += line;
  if (auto replaced = replace_file_atomically(*path_, contents); !replaced) {
    return BrokerError::io(replaced.error().message());
  }
  return {};
}

}  // namespace quorvane
