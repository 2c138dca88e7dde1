#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "main/process_start.hpp"
#include "text/windows_text.hpp"

namespace quorvane {

ProgramArguments start_process(int argc, char* argv[]) {
  // Reports and prompts are UTF-8; the console shows them as such, and
  // answers typed at a prompt come back as UTF-8.
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  // Line ends as written, so output piped to a file is the same as on other
  // systems.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    return ProgramArguments(std::vector<std::string>(argv, argv + argc));
  }
  std::vector<std::string> texts;
  for (int index = 0; index < count; ++index) {
    texts.push_back(to_utf8(wide[index]));
  }
  ::LocalFree(wide);
  return ProgramArguments(std::move(texts));
}

}  // namespace quorvane
