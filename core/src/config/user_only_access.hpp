#pragma once

// Access for the current user alone on Windows (Windows builds only): the
// counterpart of a 0600 file or a 0700 folder, as a protected access list
// with one entry that allows the token user's SID everything. A folder's
// entry is inherited by what is created inside it.

#include <windows.h>

#include "broker/result.hpp"

namespace quorvane {

enum class UserOnlyTarget { File, Folder };

class UserOnlyAccess {
 public:
  // Fails with the system's reason.
  static Result<UserOnlyAccess> create(UserOnlyTarget target);

  UserOnlyAccess(UserOnlyAccess&& other) noexcept;
  UserOnlyAccess& operator=(UserOnlyAccess&&) = delete;
  UserOnlyAccess(const UserOnlyAccess&) = delete;
  UserOnlyAccess& operator=(const UserOnlyAccess&) = delete;
  ~UserOnlyAccess();

  // For CreateFileW or CreateDirectoryW; valid while this lives.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  explicit UserOnlyAccess(PSECURITY_DESCRIPTOR descriptor);

  PSECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

}  // namespace quorvane
