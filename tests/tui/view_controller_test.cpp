/*
 * Feeds key chords to handle_key and checks both results: the request it returns and the changes
 * it leaves in the model. Fixture holds the state and model that successive presses share, so the
 * steps of a test build on each other and their order matters. Time is an argument, so the tests
 * set the gaps between keys without sleeping.
 */
#include "live/view_controller.hpp"

#include <gtest/gtest.h>

namespace quorvane::tui {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;
using Request = KeyOutcome::Request;

// The position and the watch list hold different symbols, so a hotkey's symbol shows which pane it
// was taken from.
struct Fixture {
  BrokerState state = new_state();
  ViewModel model;

  explicit Fixture(bool live) {
    Position position;
    position.symbol = "AAPL";
    position.quantity = 10;
    state.positions = {position};
    model.account_id = "DXL-2001";
    model.live = live;
    model.connected = true;
    model.watch_list = {"MSFT"};
    model.bindings = bind_hotkeys(default_hotkeys());
  }

  KeyOutcome press(const Chord& chord, std::int64_t at = kNow) {
    return handle_key(state, model, chord, at);
  }
  void type(const std::string& text) {
    // The cast keeps bytes above 127 from turning negative where char is signed.
    for (const char c : text) {
      press(character_chord(static_cast<unsigned char>(c)));
    }
  }
};

TEST(ViewControllerTest, APaperAccountArmsAtOnceALiveOneOnlyWithItsIdTyped) {
  Fixture paper(false);
  paper.press(ctrl_chord('a'));
  EXPECT_TRUE(paper.model.armed);
  paper.press(ctrl_chord('a'));
  EXPECT_FALSE(paper.model.armed);

  Fixture live(true);
  live.press(ctrl_chord('a'));
  EXPECT_FALSE(live.model.armed);
  ASSERT_TRUE(live.model.prompt.has_value());
  live.type("DXL-2002");
  live.press(named_chord(NamedKey::Enter));
  EXPECT_FALSE(live.model.armed);
  EXPECT_EQ(live.model.messages.back().text, "Not armed: the id typed is not the account's");
  live.press(ctrl_chord('a'));
  live.type("DXL-200");
  live.press(named_chord(NamedKey::Escape));
  EXPECT_FALSE(live.model.prompt.has_value());
  EXPECT_FALSE(live.model.armed);
  live.press(ctrl_chord('a'));
  // This also shows that Escape dropped the earlier "DXL-200": the prompt starts empty, and
  // Backspace turns "DXL-2001X" into the exact id.
  live.type("DXL-2001X");
  live.press(named_chord(NamedKey::Backspace));
  live.press(named_chord(NamedKey::Enter));
  EXPECT_TRUE(live.model.armed);

  // Losing the broker disarms, and a disconnected view does not arm.
  connection_lost(live.model, kNow, "The broker's event stream ended");
  EXPECT_FALSE(live.model.armed);
  EXPECT_EQ(live.model.messages.back().text, "The broker's event stream ended: hotkeys disarmed");
  live.press(ctrl_chord('a'));
  EXPECT_FALSE(live.model.prompt.has_value());
  EXPECT_EQ(live.model.messages.back().text, "Not armed: the broker is not connected");
}

TEST(ViewControllerTest, CancelAllNeedsASecondCtrlXWithinASecond) {
  Fixture fixture(false);
  EXPECT_EQ(fixture.press(ctrl_chord('x')).request, Request::None);
  // 1500 ms after the first press is too late, but this press counts as a new first one: 2400 is
  // 900 ms after it and so cancels.
  EXPECT_EQ(fixture.press(ctrl_chord('x'), kNow + 1500).request, Request::None);
  EXPECT_EQ(fixture.press(ctrl_chord('x'), kNow + 2400).request, Request::CancelAll);
  // Another key between the two starts over.
  fixture.press(ctrl_chord('x'), kNow + 5000);
  fixture.press(character_chord('j'), kNow + 5100);
  EXPECT_EQ(fixture.press(ctrl_chord('x'), kNow + 5200).request, Request::None);
}

TEST(ViewControllerTest, KeysOfTheViewAndHotkeys) {
  Fixture fixture(false);
  // With no prompt open, Enter asks for nothing.
  EXPECT_EQ(fixture.press(named_chord(NamedKey::Enter)).request, Request::None);
  EXPECT_EQ(fixture.press(character_chord('q')).request, Request::Quit);
  EXPECT_EQ(fixture.press(ctrl_chord('u')).request, Request::CancelLast);
  Chord alt_one = character_chord('1');
  alt_one.alt = true;
  const KeyOutcome hotkey = fixture.press(alt_one);
  EXPECT_EQ(hotkey.request, Request::Hotkey);
  EXPECT_EQ(hotkey.symbol, "AAPL");
  EXPECT_EQ(hotkey.hotkey->action, HotkeyAction::LimitSell);

  fixture.press(named_chord(NamedKey::Tab));
  EXPECT_EQ(fixture.model.pane, Pane::Orders);
  // The first BackTab undoes the Tab; the second wraps from the starting pane round to Watch,
  // where a hotkey takes MSFT instead of AAPL.
  fixture.press(named_chord(NamedKey::BackTab));
  fixture.press(named_chord(NamedKey::BackTab));
  EXPECT_EQ(fixture.model.pane, Pane::Watch);
  EXPECT_EQ(fixture.press(alt_one).symbol, "MSFT");

  fixture.press(character_chord('/'));
  fixture.type("nvda");
  const KeyOutcome watched = fixture.press(named_chord(NamedKey::Enter));
  EXPECT_EQ(watched.request, Request::Watch);
  EXPECT_EQ(watched.symbol, "NVDA");
  // The typed symbol was upper-cased and appended, and the selection moved to it at index 1.
  EXPECT_EQ(fixture.model.watch_list, (std::vector<std::string>{"MSFT", "NVDA"}));
  EXPECT_EQ(fixture.model.selected, 1u);
  // Keys typed into a prompt are not hotkeys, but Ctrl+C still leaves.
  fixture.press(character_chord('/'));
  EXPECT_EQ(fixture.press(character_chord('q')).request, Request::None);
  EXPECT_EQ(fixture.press(ctrl_chord('c')).request, Request::Quit);
}

}  // namespace
}  // namespace quorvane::tui
