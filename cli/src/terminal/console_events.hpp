#pragma once

// The console control handler that InterruptCatch installs on Windows
// (Windows builds only; interrupt_signals_windows.cpp), named for its tests.

#include <windows.h>

namespace quorvane {

// Ctrl-C and Ctrl-Break are noted as SIGINT and return at once; a second one
// while the first is handled takes the default, the end. The close, logoff
// and shutdown events, after which the system ends the process as soon as
// the handler returns, are noted as SIGTERM and hold the handler until the
// command has journalled its outcome (the InterruptCatch is gone), at most
// kConsoleCloseWait, within the few seconds the system grants.
BOOL WINAPI handle_console_event(DWORD event);

constexpr DWORD kConsoleCloseWait = 4000;  // milliseconds

}  // namespace quorvane
