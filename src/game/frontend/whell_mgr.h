#pragma once
// A spinning wheel: it speeds up to full speed, keeps spinning until a stop angle is chosen and
// the minimum spin time has passed, then settles on the stop angle about two more turns on in its
// spinning direction, lights the lamp under the pointer, and reports the end 1 s later. Eight
// lamps, one per 45 degrees of the wheel.

#include <functional>
#include <vector>

#include "engine/engine.h"

namespace valkor {

class WhellMgr : public Component {
  VALKOR_COMPONENT(WhellMgr, Component)

 public:
  enum class State { None = 0, Start = 1, Prepared = 2, End = 3 };

  int velocity = 3000;
  float deltaStopValue = 2;  // 0 or less counts as 2
  float AcceleateTime = 1;  // 0 or less counts as 1
  float _minTime = 3;
  Ref<SceneObject> node;
  std::vector<Ref<SceneObject>> lights;
  std::function<void()> OnFinish;

  // The lamp under the pointer for the wheel's Z angle z (degrees).
  static int lampIndex(float z);
  // The angle EndAngle stores for a stop value v.
  static float endAngleFor(float v);

  void OnStartClick();
  void OnStopValue(float angle);
  void OnStopRandom();
  void SetOnFinishCallback(std::function<void()> cb) { OnFinish = std::move(cb); }
  void FinishClick();
  State CurState() const { return _state; }
  float EndAngle() const { return _endAngle; }
  void setEndAngle(float v) { _endAngle = endAngleFor(v); }
  float GetCurClockwiseAngle() const;

  void onFrame() override;

 protected:
  State _state = State::None;
  float _endAngle = 0, _tmpAngle = 0, _time = 0, _factor = 0;

 private:
  float wheelZ() const;
  void setWheelZ(float z);
  void lightUnderPointer();
  Routine finishLater();
};

}  // namespace valkor
