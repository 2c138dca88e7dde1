/*
 * Runs the live trading view in one loop: it takes broker events into state_, keeps what the
 * screen shows in model_, turns keys into requests and redraws when something has changed. Each
 * turn ends in a terminal wait bounded by the nearest thing due. When the event stream closes, a
 * pause is scheduled, a BackgroundConnect then tries again, and its outcome is either adopted or
 * followed by another pause. run_live_view sets up stream, log and terminal in that order and
 * undoes them so that errors reach the user's screen.
 */
#include "live/live_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <variant>

#include "config/environment_scale.hpp"
#include "hotkeys/hotkey_rules.hpp"
#include "keys/key_decoder.hpp"
#include "live/background_connect.hpp"
#include "live/diagnostic_log.hpp"
#include "live/reconnect_pause.hpp"
#include "live/view_controller.hpp"
#include "screen/terminal.hpp"
#include "view/screen_layout.hpp"
#include "view/theme.hpp"

namespace quorvane::tui {

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A flood of quotes is taken in batches, so that keys are still read.
constexpr int kMostEventsPerTurn = 20000;
// Without news the loop still looks at the event channel this often.
constexpr milliseconds kLongestWait{250};
// While a connect runs elsewhere, its outcome is looked for this often.
constexpr milliseconds kConnectPoll{50};

// Wall time is for what is shown and for messages; waits and pauses go by SteadyClock, which clock
// changes do not move.
std::int64_t wall_ms() {
  return std::chrono::duration_cast<milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The connect at the start has refused a malformed scale already.
ReconnectPauses reconnect_pauses() {
  const auto factor = scale_from_environment(kTimeoutScaleVariable);
  return ReconnectPauses::scaled(factor ? *factor : 1.0);
}

// What a key did, for the debug log.
std::string outcome_text(const KeyOutcome& outcome, const Chord& chord, bool typed) {
  // The request is looked at before typed, so a key that completes a watch prompt is logged with
  // its symbol, while other prompt keys give just "prompt".
  switch (outcome.request) {
    case KeyOutcome::Request::Hotkey:
      return fmt::format("hotkey {} on {}", action_name(outcome.hotkey->action),
                         outcome.symbol.empty() ? "no symbol" : outcome.symbol);
    case KeyOutcome::Request::Watch:
      return "watch " + outcome.symbol;
    default:
      break;
  }
  if (typed) {
    return "prompt";
  }
  const auto action = view_action(chord);
  return action ? view_action_name(*action) : "nothing";
}

// The methods run on the caller's thread; only the BackgroundConnect works elsewhere. start must
// come before run, as it fills the model that run draws.
class LiveView {
 public:
  // Takes over the connection's snapshot and broker handle.
  LiveView(const LiveViewSetup& setup, Terminal& terminal, DiagnosticLog& log, EventStream stream)
      : setup_(setup),
        state_(std::move(setup.connection->state)),
        broker_(std::move(setup.connection->broker)),
        terminal_(terminal),
        log_(log),
        stream_(std::move(stream)),
        pauses_(reconnect_pauses()) {
    const TuiConfig& tui = setup.config->tui;
    // A configured 0 becomes 1 ms and 60000 becomes 10000 ms, so there is always some pause
    // between regular draws.
    refresh_ = milliseconds(std::clamp<std::uint64_t>(tui.refresh_ms, 1, 10000));
    limits_ = HotkeyLimits{tui.max_order_quantity, tui.max_order_notional};
  }

  void start(std::vector<std::string> problems) {
    const std::int64_t now = wall_ms();
    model_.broker = broker_->broker_name();
    model_.account_id = setup_.account_id;
    model_.live = setup_.live;
    model_.connected = true;
    model_.bindings = bind_hotkeys(setup_.config->hotkeys);
    model_.watch_list = watched_symbols(state_, setup_.symbols);
    model_.pane = first_pane(state_);
    // Quotes from the snapshot count as seen now.
    for (const auto& [symbol, quote] : state_.quotes) {
      model_.quotes[symbol] = SeenQuote{quote, now};
    }
    add_message(model_, now, MessageKind::Info,
                fmt::format("Connected to {}, account {}: ? shows the keys", model_.broker,
                            model_.account_id));
    // Hotkey problems join those the caller found, so both are logged and shown the same way.
    problems.insert(problems.end(), model_.bindings.problems.begin(),
                    model_.bindings.problems.end());
    for (const std::string& problem : problems) {
      log_.line(problem);
      add_message(model_, now, MessageKind::Warning, problem);
    }
    log_.line(fmt::format("view started on {} account {} ({}), watching {}", model_.broker,
                          model_.account_id, model_.live ? "live" : "paper",
                          fmt::join(model_.watch_list, " ")));
    // Needs model_.connected set above, since subscribe does nothing without it.
    if (!model_.watch_list.empty()) {
      subscribe(model_.watch_list);
    }
  }

  // Runs until the user leaves or a signal ends the view; the exit status.
  int run() {
    draw();
    for (;;) {
      // Events come first: a closed stream found here sets the reconnect time that
      // follow_reconnect checks, and the desk has observed the new events before its news is
      // taken.
      take_events();
      follow_reconnect();
      take_news();
      const auto now = SteadyClock::now();
      handle_chords(decoder_.flush(now));
      // Also catches a quit from the keys fed at the end of the previous turn.
      if (quit_) {
        return 0;
      }
      // Compares whole seconds: after a draw at 12900 ms, a turn at 13005 ms sees 13 against 12
      // and marks the screen dirty. The notes are renewed at the same time, so they are in the
      // next draw.
      if (wall_ms() / 1000 != drawn_second_) {
        dirty_ = true;  // the clock and the ages move on
        note_reconnect();
        note_quote_failures();
      }
      // Changes between two draws are gathered into one, at most one per refresh_.
      if (dirty_ && now - last_draw_ >= refresh_) {
        draw();
      }
      const Terminal::Woken woken = terminal_.wait(wait_time(SteadyClock::now()));
      if (woken.ending_signal) {
        log_.line(fmt::format("signal {} ends the view", *woken.ending_signal));
        // The shell's convention for a signal: SIGTERM, 15, gives 143.
        return 128 + *woken.ending_signal;
      }
      if (woken.resized) {
        log_.line(fmt::format("resized to {}x{}", terminal_.size().columns, terminal_.size().rows));
        // A resize is drawn at once, without waiting for refresh_, because the old layout no
        // longer fits.
        draw();
      }
      if (!woken.bytes.empty()) {
        handle_chords(decoder_.feed(woken.bytes, SteadyClock::now()));
      }
    }
  }

 private:
  // Takes the smallest of the times until something is due. With refresh_ at 100 ms, a dirty
  // screen drawn 30 ms ago gives 70 ms, and an escape deadline 5 ms away shortens that to 5.
  milliseconds wait_time(SteadyClock::time_point now) const {
    milliseconds wait = std::min(refresh_, kLongestWait);
    const auto until = [&](SteadyClock::time_point then) {
      // Rounded up, because rounding 0.4 ms down to 0 would make the loop spin until the time is
      // reached; a time already past gives 0.
      return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(then - now));
    };
    if (dirty_) {
      wait = std::min(wait, until(last_draw_ + refresh_));
    }
    if (const auto deadline = decoder_.deadline()) {
      wait = std::min(wait, until(*deadline));
    }
    if (connecting_) {
      // The outcome of a connect does not wake the terminal wait, so it has to be polled for.
      wait = std::min(wait, kConnectPoll);
    } else if (reconnect_at_) {
      wait = std::min(wait, until(*reconnect_at_));
    }
    // Ends the wait at the next full second, so the clock moves on time: at 12940 ms, at most 60
    // ms are left.
    wait = std::min(wait, milliseconds(1000 - wall_ms() % 1000));
    return wait;
  }

  void draw() {
    const std::int64_t now = wall_ms();
    terminal_.draw(lay_out(state_, model_, terminal_.size(), now));
    last_draw_ = SteadyClock::now();
    // Taken from the same time the layout used, so run compares against the second that is on
    // screen.
    drawn_second_ = now / 1000;
    dirty_ = false;
  }

  void take_events() {
    // There is no stream while a connect runs.
    if (!stream_) {
      return;
    }
    for (int i = 0; i < kMostEventsPerTurn; ++i) {
      auto taken = stream_->events.try_take();
      if (taken.status == TakeStatus::Closed) {
        // A stream closing while the view counts as connected is reported and starts the
        // reconnect. The closed stream stays in stream_ until follow_reconnect hands it on.
        if (model_.connected) {
          connection_lost(model_, wall_ms(), "The broker's event stream ended");
          log_.line("event stream closed");
          dirty_ = true;
          schedule_reconnect();
        }
        return;
      }
      if (taken.status != TakeStatus::Value) {
        return;
      }
      apply(std::move(*taken.value));
    }
  }

  void apply(BrokerEvent event) {
    if (std::holds_alternative<event::Idle>(event)) {
      return;
    }
    dirty_ = true;
    if (const auto* update = std::get_if<event::PriceUpdate>(&event)) {
      // Copied first, because update points into the event that is moved away on the next line.
      const std::string symbol = update->quote.symbol;
      apply_event(state_, std::move(event));
      model_.quotes[symbol] = SeenQuote{state_.quotes[symbol], wall_ms()};
      return;
    }
    if (setup_.desk != nullptr) {
      // The desk needs both the event and the state after it, but apply_event is given the event
      // itself, so a copy is kept. Price updates have returned above and do not reach the desk.
      const BrokerEvent seen = event;
      apply_event(state_, std::move(event));
      setup_.desk->observe(seen, state_);
    } else {
      apply_event(state_, std::move(event));
    }
    move_selection(state_, model_, 0);  // rows may have gone
  }

  void take_news() {
    if (setup_.desk == nullptr) {
      return;
    }
    for (ViewMessage& message : setup_.desk->take_news(wall_ms())) {
      // Logged before the text is moved into the model.
      log_.line(message.text);
      add_message(model_, message.time_ms, message.kind, std::move(message.text));
      dirty_ = true;
    }
  }

  void handle_chords(const std::vector<Chord>& chords) {
    for (const Chord& chord : chords) {
      // A prompt's keys may be an account id: only that a key was typed.
      const bool typed = model_.prompt.has_value();
      // typed was read before this call, which works on model_, so the log line goes by the prompt
      // as it stood when the key came.
      const KeyOutcome outcome = handle_key(state_, model_, chord, wall_ms());
      log_.line(fmt::format("key {} -> {}", typed ? "(typed)" : chord_text(chord),
                            outcome_text(outcome, chord, typed)));
      dirty_ = true;
      act(outcome);
      // Keys after the one that quits are dropped.
      if (quit_) {
        return;
      }
    }
  }

  // Does not set dirty_ itself; its callers run when the screen is already marked dirty.
  void refuse(const std::string& text) {
    log_.line(text);
    add_message(model_, wall_ms(), MessageKind::Warning, text);
  }

  // handle_key only names a request; the broker and the desk are reached from here. Without a
  // desk, cancel requests end in a warning and nothing is sent.
  void act(const KeyOutcome& outcome) {
    const std::int64_t now = wall_ms();
    switch (outcome.request) {
      case KeyOutcome::Request::Quit:
        quit_ = true;
        return;
      case KeyOutcome::Request::Hotkey:
        press(*outcome.hotkey, outcome.symbol, now);
        return;
      case KeyOutcome::Request::CancelLast:
        if (setup_.desk == nullptr) {
          refuse("Cancelling from the view is not offered yet: nothing sent.");
          return;
        }
        setup_.desk->cancel_last(state_, now);
        return;
      case KeyOutcome::Request::CancelAll:
        if (setup_.desk == nullptr) {
          refuse("Cancelling from the view is not offered yet: nothing sent.");
          return;
        }
        setup_.desk->cancel_all(state_, now);
        return;
      case KeyOutcome::Request::Watch:
        subscribe({outcome.symbol});
        return;
      case KeyOutcome::Request::None:
        return;
    }
  }

  // Gathers what the rules need, lets decide_hotkey judge it, and sends only if the answer is an
  // order. A text answer is the reason for refusing.
  void press(const Hotkey& hotkey, const std::string& symbol, std::int64_t now) {
    HotkeyPress pressed;
    pressed.hotkey = &hotkey;
    pressed.armed = model_.armed;
    pressed.symbol = symbol;
    const auto quote = model_.quotes.find(symbol);
    // Null when no quote of the symbol has been seen. The pointer leads into model_.quotes, which
    // must not change before the decision.
    pressed.quote = quote == model_.quotes.end() ? nullptr : &quote->second;
    pressed.position = selected_position(state_, model_);
    pressed.instrument = instrument_of(state_, symbol);
    pressed.limits = limits_;
    pressed.now_ms = now;
    const HotkeyDecision decision = decide_hotkey(pressed);
    if (const auto* why = std::get_if<std::string>(&decision)) {
      refuse(*why);
      return;
    }
    // Checked after the rules, so their reason for refusing is shown even where there is no desk.
    if (setup_.desk == nullptr) {
      refuse("Hotkey orders are not offered by this view yet: nothing sent.");
      return;
    }
    setup_.desk->send(std::get<HotkeyOrder>(decision), state_, now);
  }

  void schedule_reconnect() {
    // Without a connect function the view stays up but does not try again.
    if (!setup_.connect) {
      return;
    }
    const milliseconds pause = pauses_.before_try(failed_tries_);
    reconnect_at_ = SteadyClock::now() + pause;
    log_.line(fmt::format("connecting again in {} ms", pause.count()));
    note_reconnect();
  }

  // The header's word on what the view does about the lost connection.
  void note_reconnect() {
    if (connecting_) {
      model_.connection_note = "Connecting…";
    } else if (reconnect_at_) {
      const auto left =
          std::chrono::ceil<std::chrono::seconds>(*reconnect_at_ - SteadyClock::now());
      // Rounded up and at least 1: 2.3 s left shows as 3 s, and a pause just over still shows 1 s,
      // not 0.
      model_.connection_note =
          fmt::format("Reconnecting in {} s", std::max<std::int64_t>(1, left.count()));
    }
  }

  // Starts the connect when its pause is over and takes its outcome once
  // there is one.
  void follow_reconnect() {
    if (connecting_) {
      auto outcome = connecting_->take();
      if (!outcome) {
        return;
      }
      // Must go before adopt, which may start a new BackgroundConnect in connecting_; a later
      // reset would throw that one away.
      connecting_.reset();
      dirty_ = true;
      if (*outcome) {
        adopt(std::move(**outcome));
      } else {
        fail_reconnect(outcome->error().display());
      }
      return;
    }
    if (!reconnect_at_ || SteadyClock::now() < *reconnect_at_) {
      return;
    }
    // Cleared as the try begins, so a pause and a running connect do not overlap.
    reconnect_at_.reset();
    log_.line("connecting again");
    // The lost connection goes with the try, which lets go of it first.
    SpentConnection spent{std::move(broker_), std::move(stream_)};
    // A moved-from optional still holds a value, so it is emptied here for take_events to see that
    // there is no stream.
    stream_.reset();
    connecting_ =
        std::make_unique<BackgroundConnect>(setup_.connect, std::move(spent), model_.watch_list);
    note_reconnect();
    dirty_ = true;
  }

  void fail_reconnect(const std::string& why) {
    // Counted first, so the next pause is chosen with this failure included.
    ++failed_tries_;
    refuse(fmt::format("Reconnect failed: {}", why));
    schedule_reconnect();
  }

  // The fresh connection replaces the lost one: its snapshot, its stream,
  // its quotes. Hotkeys stay disarmed until the user arms them again.
  void adopt(FreshConnection fresh) {
    const std::optional<std::string> account = fresh.broker->trading_account();
    // A broker that names no account matches only an empty account_id.
    if (account.value_or("") != setup_.account_id) {
      // Keys must never act on another account than the one they were shown.
      const std::string why = fmt::format("the broker gave account {}, not {}",
                                          account.value_or("?"), setup_.account_id);
      // Hands the wrong connection over as a spent one, so it is released off the view's thread.
      // The connect function given here fails at once with the reason, so the next take leads
      // through fail_reconnect to a pause and then a real try.
      connecting_ = std::make_unique<BackgroundConnect>(
          [why]() -> Result<BrokerConnection> { return BrokerError::config(why); },
          SpentConnection{std::move(fresh.broker), std::move(fresh.stream)},
          std::vector<std::string>{});
      note_reconnect();
      return;
    }
    const std::int64_t now = wall_ms();
    state_ = std::move(fresh.state);
    broker_ = std::move(fresh.broker);
    stream_.emplace(std::move(fresh.stream));
    // The next loss starts again from the first pause.
    failed_tries_ = 0;
    model_.connected = true;
    model_.connection_note.clear();
    // Old quotes belong to the lost connection. Clearing the failures lets note_quote_failures ask
    // the new broker about each symbol again.
    model_.quotes.clear();
    model_.quote_failures.clear();
    for (const auto& [symbol, quote] : state_.quotes) {
      model_.quotes[symbol] = SeenQuote{quote, now};
    }
    // Moves by 0 to fit the selection to the rows of the new snapshot.
    move_selection(state_, model_, 0);
    if (setup_.desk != nullptr) {
      // The desk must switch to the new handle, as the old one went with the lost connection.
      setup_.desk->reconnected(broker_);
    }
    log_.line("reconnected");
    add_message(model_, now, MessageKind::Good,
                fmt::format("Reconnected to {}, account {}: Ctrl+A arms the hotkeys again",
                            model_.broker, model_.account_id));
    // The connection is kept even without its quotes.
    if (fresh.subscribe_failure) {
      refuse(fmt::format("Quotes of {} not subscribed: {}", fmt::join(model_.watch_list, ", "),
                         *fresh.subscribe_failure));
    }
  }

  // A symbol the broker has no prices for says why, once.
  void note_quote_failures() {
    // broker_ is empty while a connect runs, so it must not be used then.
    if (!model_.connected) {
      return;
    }
    for (const std::string& symbol : model_.watch_list) {
      // A symbol with a quote needs no reason, and one with a recorded failure has been reported
      // already.
      if (model_.quotes.contains(symbol) || model_.quote_failures.contains(symbol)) {
        continue;
      }
      if (auto why = broker_->quote_failure(symbol)) {
        refuse(fmt::format("No prices for {}: {}", symbol, *why));
        model_.quote_failures[symbol] = std::move(*why);
      }
    }
  }

  // While the connection is lost the next connect subscribes the watch list.
  void subscribe(const std::vector<std::string>& symbols) {
    if (!model_.connected) {
      return;
    }
    if (auto subscribed = broker_->subscribe_quotes(symbols); !subscribed) {
      refuse(fmt::format("Quotes of {} not subscribed: {}", fmt::join(symbols, ", "),
                         subscribed.error().display()));
    }
  }

  // Held by reference, so setup, terminal and log must outlive the view. The constructor moves the
  // state and broker handle out of setup's connection.
  const LiveViewSetup& setup_;
  BrokerState state_;
  std::shared_ptr<Broker> broker_;  // none while a connect runs
  Terminal& terminal_;
  DiagnosticLog& log_;
  // Declared after broker_, so it is destroyed before it: the receiving end closes first.
  std::optional<EventStream> stream_;
  ReconnectPauses pauses_;
  int failed_tries_ = 0;
  // Set only while a pause runs; empty once the try has started.
  std::optional<SteadyClock::time_point> reconnect_at_;
  std::unique_ptr<BackgroundConnect> connecting_;
  ViewModel model_;
  KeyDecoder decoder_;
  HotkeyLimits limits_;
  milliseconds refresh_{100};
  SteadyClock::time_point last_draw_{};
  std::int64_t drawn_second_ = 0;
  bool dirty_ = true;
  bool quit_ = false;
};

}  // namespace

// Returns the view's own status, or 1 when something could not be started or the view threw.
// Errors before the diversion go straight to err; later ones are kept in failure until standard
// error is back.
int run_live_view(const LiveViewSetup& setup, std::ostream& err) {
  BrokerConnection& connection = *setup.connection;
  if (connection.start_event_stream.empty()) {
    err << "The live view needs a fresh connection: its event stream was already started\n";
    return 1;
  }
  auto stream = connection.start_event_stream();
  if (!stream) {
    err << fmt::format("Failed to start WS stream: {}\n", stream.error().display());
    return 1;
  }
  const ThemeChoice theme = choose_theme(setup.config->theme, std::getenv("NO_COLOR"));
  std::vector<std::string> problems;
  // Passed on to the view, which shows it as a message, since text printed now would vanish behind
  // the screen.
  if (theme.warning) {
    problems.push_back(*theme.warning);
  }

  auto log = DiagnosticLog::divert(setup.config->tui.debug_log);
  if (!log) {
    err << log.error().display() << '\n';
    return 1;
  }
  std::string failure;
  // Stays 1 if the terminal cannot be opened.
  int status = 1;
  {
    // The inner block ends the terminal before the log, so the screen is given back while standard
    // error is still diverted.
    auto terminal = Terminal::open(theme.theme);
    if (!terminal) {
      failure = terminal.error().display();
    } else {
      // Caught here so that the terminal and standard error are restored and the reason can still
      // be printed.
      try {
        LiveView view(setup, **terminal, **log, std::move(*stream));
        view.start(std::move(problems));
        status = view.run();
      } catch (const std::exception& error) {
        failure = fmt::format("The live view ended: {}", error.what());
        (*log)->line(failure);
        status = 1;
      }
    }
  }
  // Gives standard error back; only after this can failure be seen if err writes there.
  log->reset();
  if (!failure.empty()) {
    err << failure << '\n';
  }
  return status;
}

}  // namespace quorvane::tui
