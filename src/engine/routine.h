#pragma once
// Routines: sequences with waits, written as C++20 coroutines.
//
//   Routine Blink(float period) {            // parameters by value: references would dangle
//     while (true) { co_await seconds(period); ... }
//   }
//   startRoutine(Blink(0.5f));
//
// The scheduler owns a started routine; it runs at once up to its first wait and dies with its
// component (also when the component's object is deactivated). Waits: nextFrame(), endOfFrame(),
// seconds(t) on game time, realSeconds(t) on real time, until(pred), or another Routine.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/time.h"

namespace valkor {

struct RoutineWait {
  enum class Kind : uint8_t { None, NextFrame, EndOfFrame, Seconds, Until, Child };
  Kind kind = Kind::None;
  Clock clock = Clock::Game;
  double until = 0;
  uint64_t frame = 0;
  std::function<bool()> predicate;
  uint64_t child = 0;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    uint64_t id = 0;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle release() { return std::exchange(h_, {}); }
  explicit operator bool() const { return bool(h_); }

  // Awaiting a routine runs it as a child of the awaiting one.
  bool await_ready() const noexcept { return !h_; }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

// A started routine's handle, for stopRoutine(). Stays valid to use after the routine ended.
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

WaitAwaiter nextFrame();
WaitAwaiter endOfFrame();
WaitAwaiter seconds(double s);
WaitAwaiter realSeconds(double s);
// GCC 12 destroys a temporary of a co_await expression twice, so the predicate's lambda captures
// only values without destructors (pointers, numbers): a captured shared_ptr or string is released
// one time too many.
WaitAwaiter until(std::function<bool()> predicate);

}  // namespace valkor
