/*
 * Turns the broker state and the view model into a filled Screen, keeping nothing between calls.
 * The status line and metrics come first, since the metrics decide where the panes start; then the
 * messages and the key line at the bottom, and last the help or the three panes in between. Row
 * builders turn positions, orders and watched symbols into formatted cells, which draw_pane and
 * draw_row place under columns matched by index. share_rows divides the height, and columns that
 * don't fit the width are dropped from the right.
 */
#include "view/screen_layout.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "orders/order_status.hpp"
#include "view/figures.hpp"

namespace quorvane::tui {

namespace {

constexpr int kDefaultDecimals = 2;
constexpr int kMostDecimals = 8;

struct Column {
  const char* title;
  int width;
  bool right;  // numbers are right-aligned
};

struct Cell {
  std::string text;
  Style style = Style::Plain;
  bool spans = false;  // takes the rest of the row, over the columns
};

using Row = std::vector<Cell>;

// Cells are matched to columns by index, so a change here needs the same change in position_row.
// All seven take 84 screen columns: 77 of width, 6 gaps and the blank at the left. On 60 the last
// two are dropped.
constexpr std::array<Column, 7> kPositionColumns = {{
    {"Symbol", 10, false},
    {"Qty", 8, true},
    {"Avg cost", 11, true},
    {"Last", 11, true},
    {"Mkt value", 14, true},
    {"Unreal P&L", 14, true},
    {"Change", 9, true},
}};

// In step with the cells of order_row. On 60 screen columns, Limit ends exactly at the right edge,
// and Status and Age are dropped.
constexpr std::array<Column, 9> kOrderColumns = {{
    {"Id", 10, false},
    {"Symbol", 9, false},
    {"Side", 4, false},
    {"Type", 6, false},
    {"Qty", 7, true},
    {"Filled", 7, true},
    {"Limit", 10, true},
    {"Status", 10, false},
    {"Age", 5, true},
}};

// In step with the cells of watch_row. All seven take 81 screen columns, so Sizes is dropped on an
// 80-column terminal.
constexpr std::array<Column, 7> kWatchColumns = {{
    {"Symbol", 10, false},
    {"Bid", 11, true},
    {"Ask", 11, true},
    {"Last", 11, true},
    {"Spread", 9, true},
    {"Age", 5, true},
    {"Sizes", 17, true},
}};

// After a symbol whose prices the broker marks delayed.
constexpr const char* kDelayedMark = "*";

// Without an instrument or a precision the default of 2 is used. A given precision is clamped: 12
// becomes 8 and -1 becomes 0.
int decimals_of(const BrokerState& state, const std::string& symbol) {
  const Instrument* instrument = instrument_of(state, symbol);
  if (instrument == nullptr || !instrument->precision) {
    return kDefaultDecimals;
  }
  return std::clamp(*instrument->precision, 0, kMostDecimals);
}

// Zero, absent and non-finite values have no sign to show and stay plain.
Style sign_style(std::optional<double> value) {
  if (!value || *value == 0 || !std::isfinite(*value)) {
    return Style::Plain;
  }
  return *value > 0 ? Style::Positive : Style::Negative;
}

// The pointer leads into model.quotes and holds only as long as that entry stays; null means no
// quote has reached the view.
const SeenQuote* seen_quote(const ViewModel& model, const std::string& symbol) {
  const auto found = model.quotes.find(symbol);
  return found == model.quotes.end() ? nullptr : &found->second;
}

std::string text_of(const OptionalText& text) {
  return std::string(text.value_or(""));
}

// Walks cells and columns together from column 1, with one blank between columns. It stops at the
// first column that would pass the right edge, so a narrow screen loses whole columns, not parts
// of them.
template <std::size_t N>
void draw_row(Screen& screen, int row, const std::array<Column, N>& columns, const Row& cells,
              bool selected) {
  int at = 1;
  const int width = screen.size().columns;
  // Fills the row first so that the blanks between cells are marked too. The puts below replace
  // styles, so they must use Selected themselves.
  if (selected) {
    screen.style_row(row, Style::Selected);
  }
  for (std::size_t i = 0; i < N && i < cells.size(); ++i) {
    // A spanning cell ignores its column's width and is cut only at the screen's edge; cells after
    // it are not drawn.
    if (cells[i].spans) {
      screen.put(row, at, cells[i].text, selected ? Style::Selected : cells[i].style);
      break;
    }
    if (at + columns[i].width > width) {
      break;
    }
    // Measured and cut in code points, so a multi-byte character is neither split nor counted more
    // than once.
    std::u32string text = characters(cells[i].text);
    if (text.size() > static_cast<std::size_t>(columns[i].width)) {
      text.resize(static_cast<std::size_t>(columns[i].width));
    }
    // The cut above keeps this from going negative: "2.5" in the Qty column of 8 gets 5 blanks
    // before it.
    const int pad = columns[i].width - static_cast<int>(text.size());
    const Style style = selected ? Style::Selected : cells[i].style;
    screen.put(row, at + (columns[i].right ? pad : 0), utf8_text(text), style);
    at += columns[i].width + 1;
  }
}

template <std::size_t N>
Row column_titles(const std::array<Column, N>& columns) {
  Row titles;
  for (const Column& column : columns) {
    titles.push_back({column.title, Style::ColumnHead});
  }
  return titles;
}

// The value, the unrealized result and the change all need a last price; beyond that, a missing
// cost or previous close leaves only its own figure absent.
Row position_row(const BrokerState& state, const ViewModel& model, const Position& position) {
  const std::string symbol = text_of(position.symbol);
  const int decimals = decimals_of(state, symbol);
  const SeenQuote* quote = seen_quote(model, symbol);
  const std::optional<double> last = quote ? quote->quote.last : std::nullopt;
  std::optional<double> value;
  std::optional<double> unrealized;
  std::optional<double> change;
  // A last price implies that quote isn't null, so it can be dereferenced here and below.
  if (last && quote->quote.previous_close) {
    // Per unit, whatever the quantity is, so a position with a negative quantity can show a rise
    // here beside a loss.
    change = *last - *quote->quote.previous_close;
  }
  if (last && position.quantity) {
    value = *last * *position.quantity;
    if (position.costBasis) {
      // The quantity's sign carries through: -10 at a cost of 100 with a last of 98 gives (98 -
      // 100) * -10 = +20, while the value is -980.
      unrealized = (*last - *position.costBasis) * *position.quantity;
    }
  }
  return {
      {symbol.empty() ? "?" : symbol, Style::Plain},
      {quantity_figure(position.quantity), Style::Plain},
      {price_figure(position.costBasis, decimals), Style::Plain},
      {price_figure(last, decimals), Style::Plain},
      {money_figure(value), Style::Plain},
      {signed_money_figure(unrealized), sign_style(unrealized)},
      {change ? (*change > 0 ? "+" : "") + price_figure(change, decimals) : "", sign_style(change)},
  };
}

// IBKR orders carry their figures at the top level, DXtrade orders in their
// first leg.
std::optional<double> order_price(const Order& order) {
  if (order.limitPrice) {
    return order.limitPrice;
  }
  // Only the first leg is looked at; an order without legs has no price to show.
  return order.legs && !order.legs->empty() ? order.legs->front().price : std::nullopt;
}

std::optional<double> order_filled(const Order& order) {
  if (order.filledQuantity) {
    return order.filledQuantity;
  }
  return order.legs && !order.legs->empty() ? order.legs->front().filledQuantity : std::nullopt;
}

Row order_row(const BrokerState& state, const Order& order, std::int64_t now_ms) {
  const std::string symbol = order_symbol(order).value_or("");
  // Without a creation time the age stays absent, which age_figure shows as empty.
  const std::optional<std::int64_t> age =
      order.createdTime ? std::optional(now_ms - *order.createdTime) : std::nullopt;
  const std::string type = text_of(order.type);
  // A side other than SELL, a missing one too, takes the Positive style. STOP_LIMIT is shortened
  // because the Type column is six wide and would cut it to "STOP_L".
  return {
      {text_of(order.orderId), Style::Plain},
      {symbol, Style::Plain},
      {text_of(order.side), order.side == "SELL" ? Style::Negative : Style::Positive},
      {type == "STOP_LIMIT" ? "STPLMT" : type, Style::Plain},
      {quantity_figure(order_quantity(order)), Style::Plain},
      {quantity_figure(order_filled(order)), Style::Plain},
      {price_figure(order_price(order), decimals_of(state, symbol)), Style::Plain},
      {text_of(order.status), Style::Plain},
      {age_figure(age), Style::Plain},
  };
}

// A quote that reached the view wins over a recorded failure, whose text shows only when there is
// no quote.
Row watch_row(const BrokerState& state, const ViewModel& model, const std::string& symbol,
              std::int64_t now_ms) {
  const int decimals = decimals_of(state, symbol);
  const SeenQuote* seen = seen_quote(model, symbol);
  if (seen == nullptr) {
    const auto failure = model.quote_failures.find(symbol);
    // Two cells are enough: the second spans the remaining columns, so a long reason isn't cut at
    // the width of Bid.
    return {
        {symbol, Style::Plain},
        {failure == model.quote_failures.end() ? "no quote" : failure->second, Style::Stale, true}};
  }
  const Quote& quote = seen->quote;
  const std::int64_t age = now_ms - seen->received_ms;
  // One style serves the whole row; an age of exactly kQuoteFreshMs still counts as fresh.
  const Style style = age > kQuoteFreshMs ? Style::Stale : Style::Plain;
  std::optional<double> spread;
  if (quote.bid && quote.ask) {
    spread = *quote.ask - *quote.bid;
  }
  std::string sizes;
  // With one size known the other is taken as 0; with neither the cell stays empty.
  if (quote.bid_size || quote.ask_size) {
    sizes = quantity_figure(quote.bid_size.value_or(0)) + " x " +
            quantity_figure(quote.ask_size.value_or(0));
  }
  return {
      {quote.delayed.value_or(false) ? symbol + kDelayedMark : symbol, style},
      {price_figure(quote.bid, decimals), style},
      {price_figure(quote.ask, decimals), style},
      {price_figure(quote.last, decimals), style},
      {price_figure(spread, decimals), style},
      {age_figure(age), style},
      {sizes, style},
  };
}

// The header's first line: who, where, and whether keys trade.
void draw_status_line(Screen& screen, const ViewModel& model, std::int64_t now_ms) {
  // put returns the column after the text, so each mark starts two blanks after the one before,
  // whatever its length.
  int at = screen.put(0, 1, model.broker, Style::Header);
  at = screen.put(0, at + 2, model.account_id.empty() ? "?" : model.account_id, Style::Header);
  at = screen.put(0, at + 2, model.live ? " LIVE " : "Paper",
                  model.live ? Style::Live : Style::Paper);
  if (model.connected) {
    at = screen.put(0, at + 2, "Connected", Style::Connected);
  } else {
    at = screen.put(0, at + 2, "Disconnected", Style::Disconnected);
    if (!model.connection_note.empty()) {
      at = screen.put(0, at + 2, model.connection_note, Style::Disconnected);
    }
  }
  at = screen.put(0, at + 2, model.armed ? " ARMED " : "not armed",
                  model.armed ? Style::Armed : Style::Disarmed);
  // The clock where it fits; the marks before it matter more.
  const std::string clock = clock_figure(now_ms) + " UTC";
  // "23:05:01 UTC" has 12 characters, so on 80 columns it starts at 67 and leaves the last column
  // blank. The test below keeps at least two blanks between it and the marks.
  const int clock_at = screen.size().columns - 1 - static_cast<int>(clock.size());
  if (clock_at > at + 1) {
    screen.put(0, clock_at, clock, Style::Plain);
  }
}

// The metrics, wrapped onto a second line when the first is full; returns
// the row after them.
int draw_metrics(Screen& screen, const BrokerState& state) {
  if (!state.metrics) {
    screen.put(1, 1, "Metrics not received yet", Style::Hint);
    return 2;
  }
  const AccountMetrics& metrics = *state.metrics;
  struct Item {
    const char* label;
    std::optional<double> value;
    bool signed_figure;
  };
  const Item items[] = {
      {"Equity", metrics.equity, false},
      {"Cash", metrics.cashWithoutLoan, false},
      {"Available", metrics.availableFunds, false},
      {"Open P&L", metrics.openPl, true},
      {"Day P&L", metrics.dayNetPl, true},
      {"Init margin", metrics.initialMargin, false},
  };
  int row = 1;
  int at = 1;
  for (const Item& item : items) {
    // An absent metric takes no space; the ones after it move up.
    if (!item.value) {
      continue;
    }
    const std::string figure =
        item.signed_figure ? signed_money_figure(item.value) : money_figure(item.value);
    // Label, blank and figure: "Equity" with "1,234.50" is 6 + 1 + 8 = 15, so from column 1 the
    // next item starts at 19, after three blanks.
    const int length = static_cast<int>(std::string(item.label).size() + 1 + figure.size());
    // The first item of a line is drawn even if it is too wide, as wrapping would gain nothing.
    // Otherwise the last column stays blank.
    if (at > 1 && at + length >= screen.size().columns) {
      // Two lines at most, so the row returned is 2 or 3 and the panes keep their space; the items
      // left over are not shown.
      if (row == 2) {
        break;
      }
      row = 2;
      at = 1;
    }
    at = screen.put(row, at, item.label, Style::Plain);
    at =
        screen.put(row, at + 1, figure, item.signed_figure ? sign_style(item.value) : Style::Plain);
    at += 3;
  }
  return row + 1;
}

// What lay_out gathers for one pane. The rows must be built for the columns that are passed to
// draw_pane with it.
struct PaneBlock {
  Pane pane;
  std::string title;
  std::vector<Row> rows;
  std::string empty_text;
};

template <std::size_t N>
void draw_pane(Screen& screen, const ViewModel& model, const PaneBlock& block,
               const std::array<Column, N>& columns, int top, int data_rows) {
  // The pane takes data_rows + 2 rows from top. Its title counts all its rows, those out of sight
  // too.
  const bool active = model.pane == block.pane;
  screen.put(top, 1, fmt::format(" {} ({}) ", block.title, block.rows.size()),
             active ? Style::ActiveTitle : Style::Title);
  draw_row(screen, top + 1, columns, column_titles(columns), false);
  // This text takes up a data row, which share_rows grants even to an empty pane.
  if (block.rows.empty()) {
    screen.put(top + 2, 3, block.empty_text, Style::Hint);
    return;
  }
  // The selected row stays in sight.
  std::size_t first = 0;
  // Scrolls just far enough to put the selection on the last line: with 5 data rows and row 7
  // selected, first is 3 and rows 3 to 7 show. The other panes start at 0, since selected belongs
  // to the active one.
  if (active && model.selected >= static_cast<std::size_t>(data_rows)) {
    first = model.selected - static_cast<std::size_t>(data_rows) + 1;
  }
  for (int i = 0; i < data_rows && first + static_cast<std::size_t>(i) < block.rows.size(); ++i) {
    const std::size_t index = first + static_cast<std::size_t>(i);
    draw_row(screen, top + 2 + i, columns, block.rows[index], active && index == model.selected);
  }
}

// Rows of data for each pane: each gets what it needs up to a third, then
// what is left goes to those that need more, in screen order.
std::array<int, 3> share_rows(int available, const std::array<std::size_t, 3>& needs) {
  // With 12 rows and needs of 2, 9 and 4, a third is 4 and the first pass gives 2, 4 and 4. The 2
  // rows left go to the second pane, for 2, 6 and 4.
  std::array<int, 3> given{};
  const int third = available / 3;
  int left = available;
  for (std::size_t i = 0; i < 3; ++i) {
    // The floor of one row each would overspend fewer than 3 available; the smallest screen of 16
    // rows still leaves at least 3.
    given[i] = std::min(std::max(1, static_cast<int>(needs[i])), std::max(1, third));
    left -= given[i];
  }
  for (std::size_t i = 0; i < 3 && left > 0; ++i) {
    const int more = std::min(left, std::max(0, static_cast<int>(needs[i]) - given[i]));
    given[i] += more;
    left -= more;
  }
  // Rows beyond what the panes need are not given out and stay blank above the messages.
  return given;
}

Style message_style(MessageKind kind) {
  switch (kind) {
    case MessageKind::Good:
      return Style::Good;
    case MessageKind::Warning:
      return Style::Warning;
    case MessageKind::Error:
      return Style::Error;
    case MessageKind::Info:
      break;
  }
  return Style::Info;
}

void draw_messages(Screen& screen, const ViewModel& model, int top, int count) {
  // The min keeps the subtraction below from wrapping when there are fewer messages than rows.
  // With 20 messages and a count of 3, first is 17 and the newest comes lowest.
  const std::size_t shown = std::min(model.messages.size(), static_cast<std::size_t>(count));
  const std::size_t first = model.messages.size() - shown;
  for (std::size_t i = 0; i < shown; ++i) {
    const ViewMessage& message = model.messages[first + i];
    const int row = top + static_cast<int>(i);
    const int at = screen.put(row, 1, clock_figure(message.time_ms), Style::Hint);
    screen.put(row, at + 1, message.text, message_style(message.kind));
  }
}

void draw_key_line(Screen& screen, const ViewModel& model) {
  const int row = screen.size().rows - 1;
  // A prompt takes over the whole line; the underscore after the typed text stands in for a
  // cursor.
  if (model.prompt) {
    const char* label = model.prompt->purpose == Prompt::Purpose::AddSymbol
                            ? "Symbol to watch (Enter adds, Esc cancels): "
                            : "Live account: type its id, then Enter, to arm (Esc cancels): ";
    const int at = screen.put(row, 1, label, Style::Prompt);
    screen.put(row, at, model.prompt->typed + "_", Style::Prompt);
    return;
  }
  // As many as fit, the way out first.
  constexpr std::string_view kKeys[] = {"q quit",     "? keys",
                                        "Ctrl+A arm", "Ctrl+U cancel last",
                                        "/ watch",    "Ctrl+X twice: cancel all",
                                        "Tab pane"};
  int at = 1;
  for (const std::string_view keys : kKeys) {
    // Stops at the first entry that doesn't fit, even if a later one is shorter, so the order of
    // kKeys decides what is lost. On 60 columns the first five show.
    if (at + static_cast<int>(keys.size()) >= screen.size().columns) {
      break;
    }
    at = screen.put(row, at, keys, Style::Hint) + 2;
  }
}

// Parts the hotkey doesn't set are left out: a quantity of 10 without an offset gives the action's
// name and " quantity 10".
std::string hotkey_text(const Hotkey& hotkey) {
  std::string text = action_name(hotkey.action);
  if (hotkey.quantity) {
    text += fmt::format(" quantity {}", quantity_figure(hotkey.quantity));
  }
  if (hotkey.price_offset) {
    text += fmt::format(" price_offset {}", quantity_figure(hotkey.price_offset));
  }
  return text;
}

void draw_help(Screen& screen, const ViewModel& model, int top, int bottom) {
  // Moves down with each line put. Keys start at column 3 and their meaning at 20, so a key text
  // needs to stay within 16 characters to keep a blank between them.
  int row = top;
  screen.put(row++, 1, " Keys of the view ", Style::ActiveTitle);
  for (const KeyHelp& help : view_key_help()) {
    screen.put(row, 3, help.keys, Style::Header);
    screen.put(row++, 20, help.what, Style::Plain);
  }
  screen.put(row++, 3, "Enter never sends anything; hotkeys act only while armed.", Style::Hint);
  screen.put(row++, 3, "A * after a symbol: its prices are delayed.", Style::Hint);
  if (row < bottom) {
    screen.put(row++, 1, " Hotkeys (on the selected row's symbol) ", Style::ActiveTitle);
  }
  for (const Hotkey& hotkey : model.bindings.hotkeys) {
    screen.put(row, 3, hotkey.key, Style::Header);
    screen.put(row++, 20, hotkey_text(hotkey), Style::Plain);
  }
  for (const std::string& problem : model.bindings.problems) {
    screen.put(row++, 3, problem, Style::Warning);
  }
}

void draw_too_small(Screen& screen) {
  const ScreenSize size = screen.size();
  const std::string text =
      fmt::format("Terminal too small ({}x{}): the view needs {}x{}", size.columns, size.rows,
                  kSmallestScreen.columns, kSmallestScreen.rows);
  // For 50 columns and 12 rows the text is 48 long and starts at 1. On a narrower terminal the max
  // keeps its beginning in sight and put cuts the end.
  const int at = std::max(0, (size.columns - static_cast<int>(text.size())) / 2);
  screen.put(size.rows / 2, at, text, Style::Warning);
}

}  // namespace

Screen lay_out(const BrokerState& state, const ViewModel& model, ScreenSize size,
               std::int64_t now_ms) {
  Screen screen(size);
  // The row arithmetic below counts on the smallest size, so a smaller screen must return here.
  if (size.rows < kSmallestScreen.rows || size.columns < kSmallestScreen.columns) {
    draw_too_small(screen);
    return screen;
  }
  draw_status_line(screen, model, now_ms);
  const int top = draw_metrics(screen, state);
  const int messages = size.rows >= 40 ? 5 : size.rows >= 30 ? 4 : 3;
  // On 24 rows there are 3 messages, in rows 20 to 22, and the key line takes row 23.
  const int bottom = size.rows - 1 - messages;  // the first row of the messages
  draw_messages(screen, model, bottom, messages);
  draw_key_line(screen, model);
  // Help takes the place of the panes only; the lines drawn so far stay around it.
  if (model.help) {
    draw_help(screen, model, top, bottom);
    return screen;
  }

  PaneBlock positions{Pane::Positions, "Positions", {}, "no open positions"};
  for (const Position& position : state.positions) {
    positions.rows.push_back(position_row(state, model, position));
  }
  PaneBlock orders{Pane::Orders, "Working orders", {}, "no working orders"};
  // The same list that selected_symbol indexes, so the marked row and the selected symbol agree.
  for (const Order* order : working_orders(state)) {
    orders.rows.push_back(order_row(state, *order, now_ms));
  }
  PaneBlock watch{Pane::Watch, "Watch list", {}, "no symbols: / adds one"};
  for (const std::string& symbol : model.watch_list) {
    watch.rows.push_back(watch_row(state, model, symbol, now_ms));
  }
  // Each pane has a title and a line of column names above its rows.
  const std::array<int, 3> shares =
      share_rows(bottom - top - 6, {positions.rows.size(), orders.rows.size(), watch.rows.size()});
  // The 6 taken off above is two heading rows for each of the three panes: with 24 rows and one
  // line of metrics, 20 - 2 - 6 leaves 12 to share.
  int row = top;
  draw_pane(screen, model, positions, kPositionColumns, row, shares[0]);
  row += shares[0] + 2;
  draw_pane(screen, model, orders, kOrderColumns, row, shares[1]);
  row += shares[1] + 2;
  draw_pane(screen, model, watch, kWatchColumns, row, shares[2]);
  return screen;
}

}  // namespace quorvane::tui
