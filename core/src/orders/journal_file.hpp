#pragma once

#include <filesystem>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

// The journal's file on this platform (journal_file_posix.cpp, or the
// Windows one): appends `line`, which ends in '\n', to the file at `path`
// with one write to the file opened for appending, while holding the lock
// on `path`.lock that every run takes, and flushes it to the disk before
// returning. The file is created 0600 when missing. A last line without its
// line end (a writer killed part way) is cut off first, so the journal is
// whole lines again; a write that stops short is undone. Errors read
// "{path}: {reason}".
Result<void> append_journal_line(const std::filesystem::path& path, std::string_view line);

}  // namespace quorvane
