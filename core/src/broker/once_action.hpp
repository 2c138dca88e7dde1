#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace quorvane {

// A move-only action that runs at most once. Releasing it unrun releases
// whatever it captured.
template <typename R>
class OnceAction {
 public:
  OnceAction() = default;
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OnceAction>>>
  explicit OnceAction(F action) : impl_(std::make_unique<Impl<F>>(std::move(action))) {}

  bool empty() const { return impl_ == nullptr; }

  // Consumes the action; calling it again on an empty action is a bug.
  R operator()() {
    auto impl = std::move(impl_);
    return impl->run();
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R run() = 0;
  };
  template <typename F>
  struct Impl final : Base {
    explicit Impl(F f) : action(std::move(f)) {}
    R run() override { return action(); }
    F action;
  };

  std::unique_ptr<Base> impl_;
};

}  // namespace quorvane
