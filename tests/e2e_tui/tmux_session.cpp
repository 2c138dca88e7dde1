/*
 * Drives a private tmux server by running the tmux program once for each action, so a test can
 * type into a real terminal and read its screen as text. Every action goes through run(), which
 * builds a shell command around the session's own socket and returns what tmux printed. The
 * waiting functions poll every 50 ms and return the last state seen, even when time ran out, so
 * callers must check it. The process search reads Linux's /proc.
 */
#include "tmux_session.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorvane::testing {

namespace {

// Single quotes for the shell, which runs tmux's commands.
std::string quoted(const std::string& text) {
  // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (const char c : text) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// A file that cannot be opened reads as empty text, which the callers take as not there yet or
// already gone.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TmuxSession::TmuxSession() {
  std::string pattern =
      (std::filesystem::path(::testing::TempDir()) / "quorvane-tmux-XXXXXX").string();
  // mkdtemp writes the final name into the buffer; on failure folder_ stays empty and the
  // destructor does nothing.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  socket_ = folder_ / "tmux.socket";
}

bool TmuxSession::start(const std::string& command, int columns, int rows) {
  // The pane stays after the command ends, so its last screen can be read.
  run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), command, ";",
       "set-option", "-g", "remain-on-exit", "on"});
  // run() drops tmux's errors, so success is judged by whether the server can name the pane's
  // process.
  return shell_pid().has_value();
}

TmuxSession::~TmuxSession() {
  if (!folder_.empty()) {
    // The server is reached through the socket in this folder, so it must be killed before the
    // folder goes.
    run({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string TmuxSession::run(const std::vector<std::string>& arguments) const {
  // No configuration file and an own socket keep the user's tmux out of it.
  std::string command = quoted(QUORVANE_TMUX_PATH) + " -f /dev/null -S " + quoted(socket_);
  for (const std::string& argument : arguments) {
    command += " " + (argument == ";" ? std::string("\\;") : quoted(argument));
  }
  command += " 2>/dev/null";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
      output.append(buffer.data(), count);
    }
    ::pclose(pipe);
  }
  return output;
}

std::string TmuxSession::screen() const {
  return run({"capture-pane", "-p"});
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  run(arguments);
}

void TmuxSession::send_text(const std::string& text) const {
  // With -l a text such as "Enter" is typed as letters, not pressed as a key.
  run({"send-keys", "-l", text});
}

void TmuxSession::resize(int columns, int rows) const {
  run({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::optional<int> TmuxSession::shell_pid() const {
  const std::string text = run({"display-message", "-p", "#{pane_pid}"});
  if (text.empty()) {
    return std::nullopt;
  }
  return std::atoi(text.c_str());
}

std::string TmuxSession::wait_for(const std::function<bool(const std::string&)>& done,
                                  std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string shown = screen();
  while (!done(shown) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = screen();
  }
  return shown;
}

std::optional<int> descendant_named(int root, const std::string& name) {
  std::vector<int> parents = {root};
  // Breadth first: the list grows while it is walked, hence the index instead of an iterator.
  for (std::size_t at = 0; at < parents.size(); ++at) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) {
        continue;
      }
      // /proc/PID/stat: pid (comm) state ppid ...
      const std::string stat = read_text(entry.path() / "stat");
      // The last ')' ends the name, since a name may itself contain brackets or spaces.
      const auto close = stat.rfind(')');
      const auto open = stat.find('(');
      if (close == std::string::npos || open == std::string::npos) {
        continue;
      }
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      int parent = 0;
      rest >> state >> parent;
      if (parent != parents[at]) {
        continue;
      }
      // Linux keeps 15 characters of a command name, so longer names are cut before comparing.
      if (stat.substr(open + 1, close - open - 1) == name.substr(0, 15)) {
        return std::atoi(pid.c_str());
      }
      parents.push_back(std::atoi(pid.c_str()));
    }
  }
  return std::nullopt;
}

std::string wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  std::string text = read_text(file);
  // Any text ends the wait, so a writer should move a finished file into place.
  while (text.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = read_text(file);
  }
  return text;
}

}  // namespace quorvane::testing
