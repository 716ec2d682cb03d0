#pragma once
// A reference to something callable, for a call that runs it (or not) before it returns and never
// keeps it: unlike std::function it holds only two pointers and never allocates, whatever the
// callable captures. The callable must outlive the call it is passed to.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace valkor {

template <class Signature>
class CallRef;

template <class R, class... A>
class CallRef<R(A...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, CallRef> && std::is_invocable_r_v<R, F&, A...>)
  CallRef(F&& f) noexcept  // NOLINT(google-explicit-constructor): passed as a lambda in place
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, A... a) -> R { return std::invoke(*static_cast<std::remove_reference_t<F>*>(o), std::forward<A>(a)...); }) {}

  R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

 private:
  void* object_;
  R (*call_)(void*, A...);
};

}  // namespace valkor
