#pragma once
// A list of callbacks with ids to remove them by: the one way the engine and the game keep
// observers (log lines, timeline events, text changes, scene loads). A callback may add or remove
// observers while it is being called; the call goes to those present when it began.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace valkor {

template <class... Args>
class Subscribers {
 public:
  using Fn = std::function<void(Args...)>;

  int add(Fn fn) {
    subs_.push_back({next_, std::move(fn)});
    return next_++;
  }
  void remove(int id) {
    std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
  }
  template <class... A>
  void call(A&&... args) const {
    if (subs_.empty()) return;
    auto snapshot = subs_;
    for (auto& s : snapshot) s.fn(args...);
  }
  bool empty() const { return subs_.empty(); }

 private:
  struct Sub {
    int id;
    Fn fn;
  };
  std::vector<Sub> subs_;
  int next_ = 1;
};

}  // namespace valkor
