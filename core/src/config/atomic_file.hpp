#pragma once

#include <filesystem>
#include <string_view>

#include "broker/result.hpp"

namespace quorvane {

// Replaces the file's contents so that a reader (or a crash) sees either the
// old contents or the new, never a mix: the text goes to a temporary file
// beside it, is flushed to disk and renamed over the old one. The old file's
// permission bits are kept; a symbolic link stays a link and its target is
// replaced. Errors read "Failed to write {path}: {reason}".
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view contents);

// The platform's part (one file per platform): replaces `target`, a file in
// `folder` that is no symbolic link, with `contents`. The error's message is
// the system's reason alone.
Result<void> replace_resolved_file(const std::filesystem::path& target,
                                   const std::filesystem::path& folder, std::string_view contents);

}  // namespace quorvane
