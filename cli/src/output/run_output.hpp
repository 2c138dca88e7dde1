#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvane {

// What one run writes to standard output, and its failure lines. With --json
// standard output carries exactly one JSON document: the command's result, or,
// when the run ends without one, the failure document
//   {"error": "Order not sent: …", "outcome": "refused", …}
// with the first failure the run reported (null when it reported none).
class RunOutput {
 public:
  RunOutput(std::ostream& out, std::ostream& err, bool json);

  bool json() const { return json_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  // The command's result document; under --json the one the run writes.
  void write_document(const nlohmann::json& document);

  // A failure: `message` as one line on err, broker text in it escaped.
  // Under --json the first one is also what the failure document says, with
  // its outcome ("failed", or what became of a sent action: "not-sent",
  // "refused", "unknown") and the members of `details`.
  void fail(std::string_view message, std::string outcome = "failed",
            const nlohmann::json& details = nlohmann::json::object());
  // The same for a failure whose line has been written already.
  void note_failure(std::string_view message, std::string outcome,
                    const nlohmann::json& details = nlohmann::json::object());

  // Ends the run's output: the failure document when --json is set, the run
  // failed and wrote no document; then standard output is flushed. Returns
  // the exit status: `status`, or 1 with a line on err when standard output
  // could not be written (an outcome-unknown status stays).
  int finish(int status);

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool json_;
  bool document_written_ = false;
  std::optional<nlohmann::json> failure_;
};

}  // namespace quorvane
