/*
 * Gives owned strings the argv shape: pointers into them, then a null that count() leaves out.
 */
#include "main/process_start.hpp"

#include <utility>

namespace quorvane {

ProgramArguments::ProgramArguments(std::vector<std::string> texts) : texts_(std::move(texts)) {
  for (std::string& text : texts_) {
    // The pointer holds only while texts_ stays unchanged.
    pointers_.push_back(text.data());
  }
  pointers_.push_back(nullptr);
}

}  // namespace quorvane
