#include "config/installed_files.hpp"

#include <system_error>

namespace quorvane {

std::optional<std::filesystem::path> installed_example_config() {
  std::error_code error;
  // Linux names the running program here; elsewhere the link is missing.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::nullopt;
  }
  const std::filesystem::path example =
      (program.parent_path() / ".." / QUORVANE_INSTALL_DOCDIR / "config.example.toml")
          .lexically_normal();
  if (!std::filesystem::is_regular_file(example, error)) {
    return std::nullopt;
  }
  return example;
}

}  // namespace quorvane
