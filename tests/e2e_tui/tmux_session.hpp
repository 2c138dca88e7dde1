#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::testing {

// A tmux server of its own (its socket in a private folder, where the
// command may keep its files too) with one window of a fixed size running a
// shell command. Killed with everything in it when released.
class TmuxSession {
 public:
  TmuxSession();
  // Starts the command in a window of that size; false when tmux did not.
  bool start(const std::string& command, int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // The visible screen as text, one line per row.
  std::string screen() const;
  // tmux send-keys with these key names ("q", "C-a", "M-1", "Down"); a
  // literal text with `literal`.
  void send_keys(const std::vector<std::string>& keys) const;
  void send_text(const std::string& text) const;
  void resize(int columns, int rows) const;
  // The process id of the window's shell.
  std::optional<int> shell_pid() const;

  // Polls the screen until `done` holds for it; the last screen either way.
  std::string wait_for(const std::function<bool(const std::string&)>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

 private:
  std::string run(const std::vector<std::string>& arguments) const;

  std::filesystem::path folder_;
  std::filesystem::path socket_;
};

// The first process below `root` (children, their children, ...) whose
// command name is `name`.
std::optional<int> descendant_named(int root, const std::string& name);

// Waits until the file holds text, or the time is up; its text.
std::string wait_for_file(const std::filesystem::path& file,
                          std::chrono::milliseconds limit = std::chrono::seconds(15));

}  // namespace quorvane::testing
