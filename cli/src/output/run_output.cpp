/*
 * Passes a run's result document to standard output and remembers its first failure, from which
 * finish() builds a document if none was written.
 */
#include "output/run_output.hpp"

#include <cerrno>
#include <cstring>

#include "main/exit_status.hpp"
#include "output/record_json_output.hpp"
#include "text/terminal_text.hpp"

namespace quorvane {

RunOutput::RunOutput(std::ostream& out, std::ostream& err, bool json)
    : out_(out), err_(err), json_(json) {}

void RunOutput::write_document(const nlohmann::json& document) {
  write_json_document(document, out_);
  document_written_ = true;
}

void RunOutput::fail(std::string_view message, std::string outcome, const nlohmann::json& details) {
  err_ << terminal_text(message) << '\n';
  note_failure(message, std::move(outcome), details);
}

void RunOutput::note_failure(std::string_view message, std::string outcome,
                             const nlohmann::json& details) {
  // Later failures are dropped here, though fail() has still printed their lines.
  if (failure_) {
    return;
  }
  // The details are copied first, so a member of theirs called error or outcome is overwritten by
  // the two assignments that follow.
  failure_ = details;
  (*failure_)["error"] = message;
  (*failure_)["outcome"] = std::move(outcome);
}

int RunOutput::finish(int status) {
  if (json_ && !document_written_ && status != kExitSuccess) {
    write_document(
        failure_
            ? *failure_
            : nlohmann::json{{"error", nullptr},
                             {"outcome", status == kExitOutcomeUnknown ? "unknown" : "failed"}});
  }
  // Cleared so that a stale error from earlier work is not reported as the cause if the flush
  // fails.
  errno = 0;
  out_.flush();
  if (out_) {
    return status;
  }
  const int error = errno;
  err_ << "Standard output could not be written"
       << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  err_.flush();
  return status == kExitOutcomeUnknown ? status : kExitFailure;
}

}  // namespace quorvane
