/*
 * Keeps named parameters, layer weights and a state name as plain data, and sends timed messages.
 * The parameter setters go through write(), which updates or adds the entry and has record() log
 * it with the game time; the getters look the name up and convert the stored double. Timed events
 * use a separate clock, which onFrame() advances by the scaled frame time before it delivers what
 * is due.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/world.h"

namespace valkor {

Animator::Animator(const Animator& o)
    : Component(o), controller(o.controller), speed(o.speed), logCapacity(o.logCapacity),
      params_(o.params_), layerWeights_(o.layerWeights_), state_(o.state_) {}

const Animator::Param* Animator::find(std::string_view name) const {
  for (auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

double Animator::now() const {
  // A template or a component not yet attached has no world time.
  return handleTable() && !object().isTemplate() ? world().time().time : 0.0;
}

void Animator::record(AnimatorWrite::Kind kind, std::string_view interned, double value) {
  if (logCapacity == 0) return;
  log_.push(logCapacity, {kind, interned, value, now()});
}

void Animator::write(std::string_view name, AnimatorValueKind kind, double value,
                     AnimatorWrite::Kind logKind, bool always) {
  auto* p = const_cast<Param*>(find(name));
  if (!p) {
    p = &params_.emplace_back(Param{internName(name), kind, value});
  } else {
    // NaN differs from itself, so without the isnan pair a NaN written every frame would be logged
    // every time. A new kind alone counts as a change: setInt 1 after setBool true is logged.
    bool same = p->kind == kind && (p->value == value || (std::isnan(p->value) && std::isnan(value)));
    p->kind = kind;
    p->value = value;
    if (same && !always) return;
  }
  record(logKind, p->name, value);
}

void Animator::setBool(std::string_view name, bool v) {
  write(name, AnimatorValueKind::Bool, v ? 1 : 0, AnimatorWrite::Kind::Bool, false);
}
void Animator::setInt(std::string_view name, int v) {
  write(name, AnimatorValueKind::Int, v, AnimatorWrite::Kind::Int, false);
}
void Animator::setFloat(std::string_view name, float v) {
  write(name, AnimatorValueKind::Float, v, AnimatorWrite::Kind::Float, false);
}
void Animator::setTrigger(std::string_view name) {
  write(name, AnimatorValueKind::Trigger, 1, AnimatorWrite::Kind::Trigger, true);
}
void Animator::resetTrigger(std::string_view name) {
  write(name, AnimatorValueKind::Trigger, 0, AnimatorWrite::Kind::ResetTrigger, false);
}

bool Animator::getBool(std::string_view name) const {
  const Param* p = find(name);
  return p && p->value != 0;
}
int Animator::getInt(std::string_view name) const {
  const Param* p = find(name);
  if (!p || !std::isfinite(p->value)) return 0;
  // Clamped first because converting a double outside int's range is undefined; a stored 3e9 reads
  // as 2147483647.
  return static_cast<int>(std::clamp(p->value, -2147483648.0, 2147483647.0));
}
float Animator::getFloat(std::string_view name) const {
  const Param* p = find(name);
  return p ? static_cast<float>(p->value) : 0.f;
}
// Unlike getBool, this needs the last write to have been a trigger write: setBool true on the same
// name makes it false.
bool Animator::getTrigger(std::string_view name) const {
  const Param* p = find(name);
  return p && p->kind == AnimatorValueKind::Trigger && p->value != 0;
}

void Animator::play(std::string_view state) {
  state_.assign(state);
  record(AnimatorWrite::Kind::Play, internName(state), 0);
}

std::vector<AnimatorWrite> Animator::writeLog() const { return log_.ordered(); }

const AnimatorWrite* Animator::lastWrite(std::string_view parameter) const {
  for (size_t i = log_.size(); i-- > 0;)
    if (log_.at(i).parameter == parameter) return &log_.at(i);
  return nullptr;
}

void Animator::clearLog() { log_.clear(); }

void Animator::addEvent(double seconds, std::string name) {
  if (!std::isfinite(seconds)) return;
  double due = clock_ + std::max(0.0, seconds);
  // upper_bound places the event after those with the same due time, which keeps the order of
  // adding. At clock 2 a delay of 0.5 is due at 2.5, which speed 2 reaches in 0.25 seconds of game
  // time.
  auto at = std::upper_bound(events_.begin(), events_.end(), due,
                             [](double d, const Event& e) { return d < e.due; });
  events_.insert(at, {due, nextEvent_++, std::move(name)});
}

void Animator::onFrame() {
  double rate = std::isfinite(speed) ? std::max(0.0, double(speed)) : 0.0;
  clock_ += world().time().deltaTime * rate;
  // Events added by a handler wait for a later frame even when already due, so a handler that
  // adds its own event again cannot hold the frame. Handlers may also clear the list.
  const uint64_t limit = nextEvent_;
  for (size_t i = 0; i < events_.size() && events_[i].due <= clock_;) {
    if (events_[i].order >= limit) {
      ++i;
      continue;
    }
    // The event leaves the list before its message goes out, since the handler may add or clear
    // events and move the storage. For the same reason the scan restarts at 0 afterwards.
    std::string name = std::move(events_[i].name);
    events_.erase(events_.begin() + static_cast<long>(i));
    object().sendMessage(name);
    i = 0;
  }
}

void Animator::setLayerWeight(int layer, float weight) {
  if (layer < 0 || layer > 31) return;
  // Layers skipped over get 0: setting layer 3 when only the base exists gives layers 1 and 2
  // weight 0.
  if (static_cast<size_t>(layer) >= layerWeights_.size()) layerWeights_.resize(layer + 1, 0.f);
  layerWeights_[layer] = weight;
}

float Animator::getLayerWeight(int layer) const {
  return layer >= 0 && static_cast<size_t>(layer) < layerWeights_.size() ? layerWeights_[layer] : 0.f;
}

}  // namespace valkor
