#pragma once
// Delayed calls and routines of one world. Delayed calls name a member function, never a string;
// both die with their component.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace valkor {

class Component;
class World;

// Identity of a member function, for cancelling and querying delayed calls.
struct CallKey {
  std::array<unsigned char, 16> bytes{};
  bool operator==(const CallKey&) const = default;
  template <class F>
  static CallKey of(F fn) {
    static_assert(sizeof(F) <= 16, "member function pointer too large for a call key");
    CallKey k;
    std::memcpy(k.bytes.data(), &fn, sizeof(F));
    return k;
  }
};

class Scheduler {
 public:
  explicit Scheduler(World& world) : world_(world) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void callLater(HandleId owner, CallKey key, std::function<void(Component*)> fn, double delay,
                 double interval, Clock clock);
  void cancel(HandleId owner, CallKey key);
  bool pending(HandleId owner, CallKey key) const;

  RoutineId start(HandleId owner, Routine routine);
  void stop(RoutineId id);
  void stopAll(HandleId owner);
  bool running(RoutineId id) const;
  size_t routineCount() const;

  // Everything of a destroyed component: timers and routines.
  void forget(HandleId owner);
  void clear();

  // Frame phases.
  void runTimers();
  void runRoutines();
  void runEndOfFrame();

  // Used by the awaiters: the routine being resumed right now.
  uint64_t currentRoutine() const { return current_; }
  RoutineId startChild(uint64_t parent, Routine::Handle child);

 private:
  struct Timer {
    HandleId owner;
    CallKey key;
    // Shared so that a run holds the call without copying it (a call may add timers, which moves
    // the list, and a repeating one stays in it).
    std::shared_ptr<std::function<void(Component*)>> fn;
    double due;
    double interval;  // < 0: once
    Clock clock;
    uint64_t seq;
    bool dead = false;
  };
  struct Entry {
    uint64_t id;
    HandleId owner;
    Routine::Handle h;
    bool dead = false;
    int onStack = 0;  // resumes of this routine in progress (a routine waiting on a child it started)
  };

  bool ready(const Entry& e) const;
  Entry* entry(uint64_t id);
  void resume(size_t index);
  void compact();

  World& world_;
  std::vector<Timer> timers_;
  std::vector<size_t> due_;  // runTimers' working list, kept for its capacity
  std::vector<Entry> routines_;
  uint64_t nextSeq_ = 1;
  uint64_t nextRoutine_ = 1;
  uint64_t current_ = 0;
  int phaseDepth_ = 0;
};

}  // namespace valkor
