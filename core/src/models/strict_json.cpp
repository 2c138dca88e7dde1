/*
 * Turns JSON text into a DOM by feeding the events of nlohmann's SAX parser to a handler that
 * places each value itself. Scalars go through put and containers through open; both end in place,
 * which picks the root, the end of the innermost array or the slot that key last prepared. A
 * callback that returns false stops the parse and leaves its reason in error_, which
 * parse_json_strict then wraps in the failed result.
 */
#include "models/strict_json.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

using json = nlohmann::json;

// Builds the value as nlohmann's own DOM builder does, but inserts each key
// itself so that a repeated key is seen at the one lookup the insert needs.
class StrictBuilder {
 public:
  explicit StrictBuilder(json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) { return put(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t& value) { return put(std::move(value)); }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    auto& members = stack_.back()->get_ref<json::object_t&>();
    // On a repeat, try_emplace changes nothing: for {"a":1,"a":2} the second call finds the slot
    // holding 1, and slot->first supplies the name for the message.
    auto [slot, inserted] = members.try_emplace(std::move(name));
    if (!inserted) {
      error_ = fmt::format("duplicate field `{}`", slot->first);
      return false;
    }
    member_ = &slot->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    error_ = failure.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Places a value where the parser now stands and returns where it went.
  template <typename V>
  json* place(V&& value) {
    if (stack_.empty()) {
      root_ = json(std::forward<V>(value));
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<json::array_t&>();
      elements.emplace_back(std::forward<V>(value));
      return &elements.back();
    }
    *member_ = json(std::forward<V>(value));
    return member_;
  }

  template <typename V>
  bool put(V&& value) {
    place(std::forward<V>(value));
    return true;
  }

  bool open(json::value_t kind) {
    // Checked before the push, so 512 open containers are accepted and the 513th fails.
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = fmt::format("JSON nested deeper than {} levels", kMaxJsonDepth);
      return false;
    }
    // A bare value_t constructs an empty container of that kind, which later events fill through
    // the pointer.
    stack_.push_back(place(kind));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  json& root_;
  // The open containers, outermost first. An array grows only while it is the innermost one, so it
  // cannot reallocate under a child that is still on the stack.
  std::vector<json*> stack_;
  json* member_ = nullptr;
  std::string error_;
};

}  // namespace

Result<json> parse_json_strict(std::string_view text) {
  json root;
  StrictBuilder builder(root);
  const bool parsed =
      json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) {
    return BrokerError::json(builder.error());
  }
  return root;
}

}  // namespace quorvane
