/*
 * Moves the wheel one step per frame through its states: Start speeds up and spins, Prepared spins
 * on until the minimum time has passed, End eases towards the stop angle, and None does nothing. A
 * stop angle may come early, as it only marks the wheel Prepared. The finish callback serves one
 * spin and must then be set again.
 */
#include "game/frontend/whell_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/tween.h"

namespace valkor {

// An angle of 100 gives -260, then -5, so lamp 5; 0 and 320 both give lamp 0.
int WhellMgr::lampIndex(float z) {
  // Truncating division and a remainder with the sign of the dividend, as the integer operators do.
  return std::abs(((static_cast<int>(z) - 360) % 360) / 45);
}

// A stop value of 90 gives -810: two whole turns and 90 degrees more, in the negative spinning
// direction.
float WhellMgr::endAngleFor(float v) { return -720.f - std::fmod(std::fabs(v), 360.f); }

void WhellMgr::OnStartClick() {
  _state = State::Start;
  _time = 0;
}

void WhellMgr::OnStopValue(float angle) {
  setEndAngle(angle <= 0 ? 0.f : std::fmod(angle, 360.f));
  _state = State::Prepared;
}

void WhellMgr::OnStopRandom() { OnStopValue(world().random().range(0.f, 360.f)); }

void WhellMgr::FinishClick() {
  if (!OnFinish) return;
  world().log().info("结束");
  // Moved out and cleared before the call, so the callback can set a new one for the next spin.
  auto cb = std::move(OnFinish);
  OnFinish = nullptr;
  cb();
}

float WhellMgr::wheelZ() const {
  SceneObject* n = node.get();
  return n ? n->transform.localRotation.eulerAngles().z : 0.f;
}

void WhellMgr::setWheelZ(float z) {
  if (SceneObject* n = node.get()) n->transform.localRotation = quat::euler(0, 0, z);
}

float WhellMgr::GetCurClockwiseAngle() const { return std::fmod(-(360.f - wheelZ()), 360.f); }

void WhellMgr::lightUnderPointer() {
  int lit = lampIndex(wheelZ());
  for (size_t i = 0; i < lights.size(); ++i)
    if (SceneObject* l = lights[i].get()) l->setActive(static_cast<int>(i) == lit);
}

Routine WhellMgr::finishLater() {
  co_await seconds(1);
  FinishClick();
}

void WhellMgr::onFrame() {
  if (_state == State::None) return;
  float dt = static_cast<float>(world().time().deltaTime);
  _time += dt;
  if (_state == State::End) {
    // The clamp makes a long frame land on the stop angle instead of passing it.
    _tmpAngle += (_endAngle - _tmpAngle) * std::clamp(2 * dt, 0.f, 1.f);
    setWheelZ(_tmpAngle);
    lightUnderPointer();
    if (std::fabs(_tmpAngle - _endAngle) <= (deltaStopValue > 0 ? deltaStopValue : 2.f)) {
      _state = State::None;
      int lit = lampIndex(wheelZ());
      if (lit >= 0 && static_cast<size_t>(lit) < lights.size())
        if (SceneObject* l = lights[lit].get()) tweens(world()).restart(l->name);
      startRoutine(finishLater());
    }
    return;
  }
  lightUnderPointer();
  float accel = AcceleateTime > 0 ? AcceleateTime : 1.f;
  _factor = std::min(_time / accel, 1.f);
  setWheelZ(wheelZ() - dt * _factor * static_cast<float>(velocity));
  if (_state == State::Prepared && _time > _minTime) {
    _state = State::End;
    // Puts the easing on the same negative scale as the stop angle: 300 becomes -60.
    _tmpAngle = GetCurClockwiseAngle();
  }
}

}  // namespace valkor
