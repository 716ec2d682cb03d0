/*
 * Runs delayed calls and coroutines, each tied to an owner's handle and kept in a list. A co_await
 * stores a RoutineWait in the promise; runRoutines() and runEndOfFrame() test it and continue the
 * routine through resume(), which nests when one routine starts another. Cancelled or stopped
 * entries are first marked dead, because running loops still hold indices into the lists;
 * runTimers() and compact() erase them later.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/world.h"

namespace valkor {

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  timers_.clear();
  for (auto& e : routines_)
    if (e.h) e.h.destroy();
  routines_.clear();
}

// ---- delayed calls ----

void Scheduler::callLater(HandleId owner, CallKey key, std::function<void(Component*)> fn,
                          double delay, double interval, Clock clock) {
  timers_.push_back({owner, key, std::make_shared<std::function<void(Component*)>>(std::move(fn)), world_.time().now(clock) + std::max(0.0, delay),
                     interval, clock, nextSeq_++});
}

void Scheduler::cancel(HandleId owner, CallKey key) {
  for (auto& t : timers_)
    if (t.owner == owner && t.key == key) t.dead = true;
}

bool Scheduler::pending(HandleId owner, CallKey key) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return !t.dead && t.owner == owner && t.key == key; });
}

void Scheduler::runTimers() {
  std::vector<size_t>& due = due_;
  due.clear();
  for (size_t i = 0; i < timers_.size(); ++i)
    if (!timers_[i].dead && timers_[i].due <= world_.time().now(timers_[i].clock)) due.push_back(i);
  std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
    const Timer &x = timers_[a], &y = timers_[b];
    if (x.due != y.due) return x.due < y.due;
    return x.seq < y.seq;
  });
  // Calls run in order of due time; each is looked at again just before it runs, so a call
  // cancelled by an earlier one of the same frame does not run. Calls only append to the list
  // while this runs, so the indices stay good (the references do not).
  for (size_t i : due) {
    if (timers_[i].dead) continue;
    // Sharing ownership keeps the function alive and in place if the call appends timers and the
    // list reallocates.
    std::shared_ptr<std::function<void(Component*)>> fn = timers_[i].fn;
    HandleId owner = timers_[i].owner;
    // A negative interval means a single call. The timer is rearmed or marked dead before the
    // call, so a repeating call can cancel itself.
    if (timers_[i].interval >= 0) {
      double step = std::max(timers_[i].interval, 1e-6);
      double now = world_.time().now(timers_[i].clock);
      timers_[i].due += step;
      // Missed repeats are dropped, not caught up. With due 1.0 and interval 0.5, running at 1.2
      // sets the next due to 1.5; running at 1.8 finds 1.5 already past and sets 2.3.
      if (timers_[i].due <= now) timers_[i].due = now + step;
    } else {
      timers_[i].dead = true;
    }
    // The call is skipped once the owner's handle no longer resolves.
    if (auto* c = static_cast<Component*>(world_.handles().resolve(owner))) (*fn)(c);
  }
  std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

// ---- routines ----

void Routine::promise_type::unhandled_exception() {
  // The coroutine then reaches its final suspend, so resume() retires it like a finished one and a
  // waiting parent goes on.
  if (World* w = World::currentOrNull()) w->log().error("a routine ended with an exception");
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
  World* w = World::currentOrNull();
  h.promise().wait = std::move(wait);
  if (w) {
    auto& pw = h.promise().wait;
    pw.frame = w->time().frameCount;
    // Until here the field holds a duration; now it becomes a point in time. A wait of 2 seconds
    // begun at clock time 10 ends at 12, counted from the co_await and not from the call to
    // seconds().
    if (pw.kind == RoutineWait::Kind::Seconds) pw.until += w->time().now(pw.clock);
  }
}

namespace {
WaitAwaiter waitFor(RoutineWait::Kind kind, Clock clock = Clock::Game, double secondsFromNow = 0) {
  WaitAwaiter a;
  a.wait.kind = kind;
  a.wait.clock = clock;
  a.wait.until = secondsFromNow;
  return a;
}
}  // namespace

WaitAwaiter nextFrame() { return waitFor(RoutineWait::Kind::NextFrame); }
WaitAwaiter endOfFrame() { return waitFor(RoutineWait::Kind::EndOfFrame); }
WaitAwaiter seconds(double s) { return waitFor(RoutineWait::Kind::Seconds, Clock::Game, s); }
WaitAwaiter realSeconds(double s) { return waitFor(RoutineWait::Kind::Seconds, Clock::Real, s); }
WaitAwaiter until(std::function<bool()> predicate) {
  WaitAwaiter a = waitFor(RoutineWait::Kind::Until);
  a.wait.predicate = std::move(predicate);
  return a;
}

void Routine::await_suspend(Handle parent) {
  World* w = World::currentOrNull();
  if (!w) return;
  // The child runs up to its first wait inside this call, and release() hands its frame to the
  // scheduler. Even if it finishes at once, the parent continues in a later frame, as ready()
  // requires.
  RoutineId child = w->scheduler().startChild(parent.promise().id, release());
  parent.promise().wait = RoutineWait{};
  parent.promise().wait.kind = RoutineWait::Kind::Child;
  parent.promise().wait.child = child.value;
  parent.promise().wait.frame = w->time().frameCount;
}

RoutineId Scheduler::start(HandleId owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return {};
  uint64_t id = nextRoutine_++;
  h.promise().id = id;
  // Listed before its first resume, so that the routine can already be found by id while it runs.
  routines_.push_back({id, owner, h});
  resume(routines_.size() - 1);
  return {id};
}

RoutineId Scheduler::startChild(uint64_t parent, Routine::Handle child) {
  // The child takes its parent's owner, so stopAll() for that owner reaches both.
  HandleId owner{};
  for (auto& e : routines_)
    if (e.id == parent) owner = e.owner;
  Routine r(child);
  return start(owner, std::move(r));
}

void Scheduler::stop(RoutineId id) {
  for (auto& e : routines_)
    if (e.id == id.value && !e.dead) {
      e.dead = true;
      // A routine on the resume stack (running, or waiting for a child it just started) is
      // destroyed when the stack unwinds to it, never under its own feet.
      if (e.h && e.onStack == 0) {
        e.h.destroy();
        e.h = {};
      }
    }
}

void Scheduler::stopAll(HandleId owner) {
  for (auto& e : routines_)
    if (e.owner == owner && !e.dead) stop({e.id});
}

void Scheduler::forget(HandleId owner) {
  for (auto& t : timers_)
    if (t.owner == owner) t.dead = true;
  stopAll(owner);
  // During a phase, erasing would shift the entries under the index loops, so the phase's own
  // compact() does it.
  if (phaseDepth_ == 0) compact();
}

bool Scheduler::running(RoutineId id) const {
  return std::any_of(routines_.begin(), routines_.end(),
                     [&](const Entry& e) { return e.id == id.value && !e.dead; });
}

size_t Scheduler::routineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const Entry& e) { return !e.dead; }));
}

bool Scheduler::ready(const Entry& e) const {
  const RoutineWait& w = e.h.promise().wait;
  const Time& t = world_.time();
  if (w.kind == RoutineWait::Kind::EndOfFrame) return false;
  if (t.frameCount <= w.frame) return false;  // a wait always lasts into a later frame
  switch (w.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::NextFrame: return true;
    case RoutineWait::Kind::Seconds: return t.now(w.clock) >= w.until;
    case RoutineWait::Kind::Until: return !w.predicate || w.predicate();
    // A stopped child counts as ended too, so its parent is not left waiting.
    case RoutineWait::Kind::Child: return !running({w.child});
    case RoutineWait::Kind::EndOfFrame: return false;
  }
  return false;
}

Scheduler::Entry* Scheduler::entry(uint64_t id) {
  for (auto& e : routines_)
    if (e.id == id) return &e;
  return nullptr;
}

void Scheduler::resume(size_t index) {
  uint64_t id = routines_[index].id;
  uint64_t prev = current_;
  current_ = id;
  // Copied out because the entry may move while the routine runs.
  Routine::Handle h = routines_[index].h;
  ++routines_[index].onStack;
  // Clears the finished wait, so the routine cannot be judged by it again.
  h.promise().wait = {};
  h.resume();
  current_ = prev;
  // The list may have grown (and moved) while the routine ran: find the entry again.
  Entry* e = entry(id);
  if (!e) return;
  --e->onStack;
  // The frame is destroyed only when the outermost resume of this entry has returned, whether the
  // routine finished or was stopped meanwhile.
  if (e->onStack == 0 && (e->dead || (e->h && e->h.done()))) {
    e->dead = true;
    if (e->h) {
      e->h.destroy();
      e->h = {};
    }
  }
}

void Scheduler::runRoutines() {
  ++phaseDepth_;
  // Routines started during the pass lie beyond n; start() has already run them to their first
  // wait.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = routines_[i];
    if (e.dead || !e.h || e.onStack > 0) continue;
    if (ready(e)) resume(i);
  }
  --phaseDepth_;
  compact();
}

void Scheduler::runEndOfFrame() {
  ++phaseDepth_;
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = routines_[i];
    if (e.dead || !e.h || e.onStack > 0) continue;
    // Each entry is visited once, so a routine that awaits endOfFrame() again here continues in
    // the next pass.
    if (e.h.promise().wait.kind == RoutineWait::Kind::EndOfFrame) resume(i);
  }
  --phaseDepth_;
  compact();
}

void Scheduler::compact() {
  for (auto& e : routines_)
    if (e.dead && e.h && e.onStack == 0) {
      e.h.destroy();
      e.h = {};
    }
  // Dead entries still on the resume stack stay listed, because resume() must find them to lower
  // onStack and free the frame.
  std::erase_if(routines_, [](const Entry& e) { return e.dead && !e.h && e.onStack == 0; });
}

}  // namespace valkor
