#pragma once

#include <filesystem>
#include <string>

#include "broker/result.hpp"

namespace quorvane {

// Runs `program` (an absolute path; no search, no shell), hands it `input` on
// its standard input and gives back what it wrote to its standard output once
// it has ended with status 0. Its standard error is ours. A failure to start
// it is an Io error, any other ending a Config error, both naming the program.
Result<std::string> run_helper_program(const std::filesystem::path& program,
                                       const std::string& input);

}  // namespace quorvane
