// The curses terminal of POSIX systems. Keys are read as bytes from standard
// input and decoded by the view (keys/key_decoder.hpp), so curses only draws.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <utility>

#include "screen/terminal.hpp"

namespace quorvane::tui {

namespace {

// The signal handlers reach these; only one terminal is open at a time.
int g_wake_write = -1;
struct termios g_saved_termios {};
// True only while g_saved_termios holds settings to put back; the crash handler and the destructor
// check it.
bool g_termios_saved = false;

constexpr std::array<int, 5> kWakingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Leaves the alternate screen, shows the cursor and resets the colours.
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";

// Passes the signal to wait() as one byte holding its number, since little else may be done inside
// a handler. errno is put back because the interrupted code may be about to read it.
extern "C" void on_waking_signal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal_number);
  if (g_wake_write >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(g_wake_write, &byte, 1);
  }
  errno = saved_errno;
}

// A crash: the terminal is given back with async-signal-safe calls only, then
// the signal does what it would have done.
extern "C" void on_fatal_signal(int signal_number) {
  // The size less one leaves out the string's terminating zero byte.
  [[maybe_unused]] const ssize_t written =
      ::write(STDOUT_FILENO, kResetSequence, sizeof kResetSequence - 1);
  if (g_termios_saved) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  }
  // The signal is blocked while its handler runs, so the raised one is delivered on return and
  // then meets the default action, ending the process as the crash would have.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

short curses_colour(Colour colour) {
  switch (colour) {
    case Colour::Black:
      return COLOR_BLACK;
    case Colour::Red:
      return COLOR_RED;
    case Colour::Green:
      return COLOR_GREEN;
    case Colour::Yellow:
      return COLOR_YELLOW;
    case Colour::Blue:
      return COLOR_BLUE;
    case Colour::Magenta:
      return COLOR_MAGENTA;
    case Colour::Cyan:
      return COLOR_CYAN;
    case Colour::White:
      return COLOR_WHITE;
    case Colour::Default:
      break;
  }
  // Stands for the terminal's own colour, which curses accepts after use_default_colors().
  return -1;
}

// Owns the curses screen, both ends of the wake-up pipe and the signal actions that were in place
// before it. It relies on open() having filled the globals first.
class CursesTerminal final : public Terminal {
 public:
  CursesTerminal(SCREEN* screen, int wake_read, Theme theme)
      : screen_(screen), wake_read_(wake_read), theme_(theme) {}

  // The order matters: curses ends before the saved settings go back, and the old signal actions
  // return before the pipe closes, so that no handler writes to a closed descriptor.
  ~CursesTerminal() override {
    endwin();
    delscreen(screen_);
    if (g_termios_saved) {
      ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    }
    for (std::size_t i = 0; i < kWakingSignals.size(); ++i) {
      ::sigaction(kWakingSignals[i], &saved_waking_[i], nullptr);
    }
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &saved_fatal_[i], nullptr);
    }
    ::close(wake_read_);
    ::close(g_wake_write);
    g_wake_write = -1;
    g_termios_saved = false;
  }

  // Needs g_wake_write set, as a signal may arrive as soon as the first handler is in place. The
  // former actions are kept for the destructor.
  void install_signals() {
    struct sigaction waking {};
    waking.sa_handler = on_waking_signal;
    sigemptyset(&waking.sa_mask);
    waking.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kWakingSignals.size(); ++i) {
      ::sigaction(kWakingSignals[i], &waking, &saved_waking_[i]);
    }
    struct sigaction fatal {};
    fatal.sa_handler = on_fatal_signal;
    sigemptyset(&fatal.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &fatal, &saved_fatal_[i]);
    }
  }

  ScreenSize size() const override {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    return {rows, columns};
  }

  void draw(const Screen& screen) override {
    const ScreenSize shown = size();
    // The screen may have been laid out for another size than the terminal has now, so only the
    // part common to both is drawn.
    const int rows = std::min(shown.rows, screen.size().rows);
    const int columns = std::min(shown.columns, screen.size().columns);
    for (int row = 0; row < rows; ++row) {
      const std::u32string& text = screen.row_text(row);
      const std::vector<Style>& styles = screen.row_styles(row);
      int column = 0;
      while (column < columns) {
        // Cells of equal style are gathered into one run and written with a single attribute
        // change.
        int end = column;
        while (end < columns &&
               styles[static_cast<std::size_t>(end)] == styles[static_cast<std::size_t>(column)]) {
          ++end;
        }
        // The bottom right cell is left out: writing it would scroll.
        const int length =
            row == shown.rows - 1 && end == shown.columns ? end - column - 1 : end - column;
        const attr_t attributes = attributes_of(styles[static_cast<std::size_t>(column)]);
        attrset(attributes);
        // The text is indexed by column, one code point per cell. On an 80-column terminal a
        // last-row run from 70 to 80 writes 9 cells, and a run of the corner alone writes none.
        std::wstring cells(text.begin() + column, text.begin() + column + std::max(length, 0));
        mvaddnwstr(row, column, cells.c_str(), static_cast<int>(cells.size()));
        column = end;
      }
    }
    attrset(A_NORMAL);
    refresh();
  }

  Woken wait(std::chrono::milliseconds timeout) override {
    Woken woken;
    std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {wake_read_, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(timeout.count()));
    // A timeout and a poll interrupted by a signal both end here with nothing reported; the
    // signal's byte stays in the pipe and wakes the next call at once.
    if (ready <= 0) {
      return woken;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      // Several signals may have gathered since the last wait: resizes merge into one flag, and of
      // the ending signals the last one read is kept.
      std::array<unsigned char, 16> signals{};
      const ssize_t count = ::read(wake_read_, signals.data(), signals.size());
      for (ssize_t i = 0; i < count; ++i) {
        if (signals[static_cast<std::size_t>(i)] == SIGWINCH) {
          woken.resized = true;
        } else {
          woken.ending_signal = signals[static_cast<std::size_t>(i)];
        }
      }
    }
    // A hangup with input still waiting does not count yet, so that the remaining bytes are read
    // first.
    if ((watched[0].revents & (POLLHUP | POLLERR)) != 0 && (watched[0].revents & POLLIN) == 0) {
      woken.ending_signal = SIGHUP;  // the terminal went away
    }
    if ((watched[0].revents & POLLIN) != 0) {
      std::array<char, 256> bytes{};
      const ssize_t count = ::read(STDIN_FILENO, bytes.data(), bytes.size());
      if (count > 0) {
        woken.bytes.assign(bytes.data(), static_cast<std::size_t>(count));
      } else if (count == 0) {
        // A read of zero bytes is the end of input, treated like a hangup. A failed read reports
        // no keys.
        woken.ending_signal = SIGHUP;
      }
    }
    if (woken.resized) {
      struct winsize window {};
      // A terminal may report a size of zero when it does not know its own; curses then keeps the
      // size it has.
      if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 &&
          window.ws_col > 0) {
        resizeterm(window.ws_row, window.ws_col);
      }
      // Makes the next refresh repaint the whole screen, as the old contents no longer fit what
      // curses remembers.
      clear();
    }
    return woken;
  }

 private:
  attr_t attributes_of(Style style) {
    const Attribute attribute = style_attribute(theme_, style);
    attr_t attributes = A_NORMAL;
    if (attribute.bold) {
      attributes |= A_BOLD;
    }
    if (attribute.reverse) {
      attributes |= A_REVERSE;
    }
    if (attribute.dim) {
      attributes |= A_DIM;
    }
    // Pairs are asked for only with colours on, because open() starts the colour support just for
    // those themes.
    if (theme_ != Theme::Mono &&
        (attribute.foreground != Colour::Default || attribute.background != Colour::Default)) {
      attributes |= COLOR_PAIR(pair_of(attribute.foreground, attribute.background));
    }
    return attributes;
  }

  // Gives each combination of colours a pair on first use and finds it again in the map. Numbers
  // start at 1, since curses keeps pair 0 for the default colours.
  short pair_of(Colour foreground, Colour background) {
    const auto key = std::make_pair(foreground, background);
    if (const auto found = pairs_.find(key); found != pairs_.end()) {
      return found->second;
    }
    const auto pair = static_cast<short>(pairs_.size() + 1);
    init_pair(pair, curses_colour(foreground), curses_colour(background));
    pairs_.emplace(key, pair);
    return pair;
  }

  SCREEN* screen_;
  int wake_read_;
  Theme theme_;
  std::map<std::pair<Colour, Colour>, short> pairs_;
  // Indexed like kWakingSignals, so each former action returns to its own signal.
  std::array<struct sigaction, kWakingSignals.size()> saved_waking_{};
  std::array<struct sigaction, kFatalSignals.size()> saved_fatal_{};
};

}  // namespace

Result<std::unique_ptr<Terminal>> Terminal::open(Theme theme) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    return BrokerError::config(
        "The live view needs a terminal on standard input and output; `watch` prints the same "
        "events as lines");
  }
  // Read before newterm, which changes the settings that must be restored later.
  if (::tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) {
    return BrokerError::config("The terminal's settings cannot be read");
  }
  std::array<int, 2> wake{};
  if (::pipe(wake.data()) != 0) {
    return BrokerError::config("The live view cannot make its wake-up pipe");
  }
  // Non-blocking, so that a handler never hangs on a full pipe and wait() never hangs on an empty
  // one; close-on-exec keeps the pipe out of programs started from here.
  for (const int end : wake) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    ::close(wake[0]);
    ::close(wake[1]);
    return BrokerError::config("curses cannot drive this terminal (check TERM)");
  }
  // Set once nothing below can return an error, so the failures above leave no state behind for a
  // handler to act on.
  g_termios_saved = true;
  g_wake_write = wake[1];
  set_term(screen);
  // Raw mode delivers Ctrl+C as a byte instead of raising SIGINT, so it reaches the view as a key.
  raw();
  noecho();
  nonl();
  curs_set(0);
  if (theme != Theme::Mono && has_colors()) {
    start_color();
    use_default_colors();
  } else {
    // Falling back to Mono keeps attributes_of from using colour pairs that were never started.
    theme = Theme::Mono;
  }
  auto terminal = std::make_unique<CursesTerminal>(screen, wake[0], theme);
  terminal->install_signals();
  clear();
  return std::unique_ptr<Terminal>(std::move(terminal));
}

}  // namespace quorvane::tui
