#pragma once

#include <filesystem>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

// The journal's file on this platform (journal_file_posix.cpp, or the
// Windows one): appends `line`, which ends in '\n', to the file at `path`
// with one write to the file opened for appending, while holding the lock
// on `path`.lock that every run takes, and flushes it to the disk before
// returning. The file and the lock file are created for the user alone when
// missing (0600; on Windows a protected access list for the user). A last line without its
// line end (a writer killed part way) is cut off first, so the journal is
// whole lines again; a write that stops short is undone. Errors read
// "{path}: {reason}".
Result<void> append_journal_line(const std::filesystem::path& path, std::string_view line);

// Creates `folder`, whose parent exists, for the user alone (0700; on
// Windows a protected access list for the user that what is made inside
// inherits); a folder already there is left as it is. Errors read
// "{folder}: {reason}".
Result<void> create_user_only_folder(const std::filesystem::path& folder);

}  // namespace quorvane
