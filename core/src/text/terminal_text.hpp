#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The text as it may reach a terminal: every control character (C0, DEL and
// the C1 range U+0080 to U+009F) and every byte that is not part of valid
// UTF-8 is written as a visible escape ("\x1b", "\u009b", "\xff"), so that
// text from a broker can neither move the cursor, retitle the window, ring
// the bell nor overwrite what was printed. Everything else stays as it is.
std::string terminal_text(std::string_view text);

// The same for text of several lines: its line breaks are kept.
std::string terminal_lines(std::string_view text);

// A JSON document as written: JSON lets DEL and the C1 controls stand raw
// inside strings, and a terminal acts on them; they become \u escapes. The
// JSON writer has already escaped the other controls.
std::string escape_json_controls(std::string document);

}  // namespace quorvane
