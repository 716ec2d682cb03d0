#pragma once
// An animator as data: a bag of named parameters (bool, int, float, trigger), the state last asked
// for, a log of the writes, and timed events. Nothing is animated; tests and a viewer read it.
//
// The log records each write that changed a value, every setTrigger and every play, stamped with
// game time, so that a value written every frame does not flood it. It keeps the newest
// `logCapacity` entries.
//
// Events run on the animator's own clock: game time times `speed`, advancing only while the
// animator is enabled on an active object. When an event is due its name is sent as a message to
// the components of the animator's object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/recent_log.h"

namespace valkor {

enum class AnimatorValueKind : uint8_t { Bool, Int, Float, Trigger };

struct AnimatorWrite {
  enum class Kind : uint8_t { Bool, Int, Float, Trigger, ResetTrigger, Play };
  Kind kind = Kind::Float;
  std::string_view parameter;  // interned; the state's name for Play
  double value = 0;       // bools and triggers as 0 or 1
  double time = 0;        // game time of the write
};

class Animator : public Component {
  VALKOR_COMPONENT(Animator, Component)

 public:
  std::string controller;  // the controller's name: restoring it on a copy restores the look
  float speed = 1;
  size_t logCapacity = 64;

  Animator() = default;
  // A copy has the same controller and parameters, an empty log and no pending events.
  Animator(const Animator& o);

  void setBool(std::string_view name, bool value);
  void setInt(std::string_view name, int value);
  void setFloat(std::string_view name, float value);
  // A trigger stays set until resetTrigger.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  // Unknown names read as false or zero; a parameter of another kind reads converted.
  bool getBool(std::string_view name) const;
  int getInt(std::string_view name) const;
  float getFloat(std::string_view name) const;
  bool getTrigger(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }

  // Weights of the controller's layers (layer 0 is the base, weight 1); unknown layers read 0.
  void setLayerWeight(int layer, float weight);
  float getLayerWeight(int layer) const;

  void play(std::string_view state);
  const std::string& currentState() const { return state_; }

  // The newest writes, oldest first (allocates; for tests and tools).
  std::vector<AnimatorWrite> writeLog() const;
  // The newest write of a parameter (or Play of a state), or null.
  const AnimatorWrite* lastWrite(std::string_view parameter) const;
  void clearLog();

  // Sends `name` to the object's components `seconds` from now on the animator's clock. Events due
  // at the same time run in the order they were added; an event added by a handler runs on a
  // later frame at the earliest.
  void addEvent(double seconds, std::string name);
  size_t pendingEvents() const { return events_.size(); }
  void clearEvents() { events_.clear(); }

  void onCreate() override { log_.reserve(logCapacity); }  // logging allocates nothing
  void onFrame() override;

 private:
  struct Param {
    std::string_view name;  // interned: the log takes it as it is
    AnimatorValueKind kind;
    double value;
  };
  struct Event {
    double due;
    uint64_t order;
    std::string name;
  };
  const Param* find(std::string_view name) const;
  void write(std::string_view name, AnimatorValueKind kind, double value, AnimatorWrite::Kind logKind,
             bool always);
  // `interned`: a name from internName (a parameter's own name is one).
  void record(AnimatorWrite::Kind kind, std::string_view interned, double value);
  double now() const;

  std::vector<Param> params_;
  std::vector<float> layerWeights_{1.f};
  std::string state_;
  RecentLog<AnimatorWrite> log_;
  double clock_ = 0;
  std::vector<Event> events_;  // sorted by due time, then by order of adding
  uint64_t nextEvent_ = 0;
};

}  // namespace valkor
