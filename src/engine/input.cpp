/*
 * Turns raw key, button, axis and touch writes into state that a frame can read. Feeding calls
 * record edges (down, up, began) beside the held state, and age() later clears the edges while
 * keeping what is still held. Named axes and buttons share one list whose entries appear on first
 * write; reading an unknown name gives zero or false and adds nothing.
 */
#include "engine/input.h"

#include <algorithm>
#include <cmath>

#include "engine/world.h"

namespace valkor {

namespace {
constexpr const char* kKeyNames[] = {"Escape", "N", "Return", "LeftShift"};
// The table is indexed by the enum's value, so its order must follow Key; this checks only the
// length.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

bool finite(vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kKeyNames); ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

const char* keyName(Key k) { return k < Key::Count ? kKeyNames[static_cast<int>(k)] : "?"; }

Input& Input::of(World& w) { return w.state<Input>(); }

void Input::setKey(Key k, bool down) {
  if (k >= Key::Count) return;
  KeyState& s = keys_[static_cast<int>(k)];
  // An edge is marked only on a change, so repeating a down is no second press. Marks stay until
  // age(): a press and release between two frames leaves down and up both set with held false.
  if (down && !s.held) s.down = true;
  if (!down && s.held) s.up = true;
  s.held = down;
}

Input::Named& Input::named(std::string_view name) {
  for (auto& n : named_)
    if (n.name == name) return n;
  // Appending may move the entries, so a returned reference holds only until the next new name.
  named_.push_back({std::string(name)});
  return named_.back();
}

const Input::Named* Input::findNamed(std::string_view name) const {
  for (auto& n : named_)
    if (n.name == name) return &n;
  return nullptr;
}

void Input::setAxis(std::string_view name, float value) { named(name).axis = std::isfinite(value) ? value : 0.f; }

void Input::setButton(std::string_view name, bool down) {
  Named& n = named(name);
  if (down && !n.held) n.down = true;
  n.held = down;
}

float Input::getAxis(std::string_view name) const {
  const Named* n = findNamed(name);
  return n ? n->axis : 0.f;
}

bool Input::getButton(std::string_view name) const {
  const Named* n = findNamed(name);
  return n && n->held;
}

bool Input::getButtonDown(std::string_view name) const {
  const Named* n = findNamed(name);
  return n && n->down;
}

const Touch* Input::touch(int fingerId) const {
  for (auto& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

void Input::touchBegin(int fingerId, vec2 position) {
  if (!finite(position)) return;
  if (touch(fingerId)) {
    touchMove(fingerId, position);
    return;
  }
  touches_.push_back({fingerId, position, {}, TouchPhase::Began, true});
}

void Input::touchMove(int fingerId, vec2 position) {
  if (!finite(position)) return;
  for (auto& t : touches_)
    if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
      // Moves within one frame add up: from x 0 to 3 and then to 5 gives a delta of 5.
      t.deltaPosition = t.deltaPosition + (position - t.position);
      t.position = position;
      // A new touch stays Began however far it moves, so the frame still sees it start.
      if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
    }
}

void Input::touchEnd(int fingerId) {
  for (auto& t : touches_)
    if (t.fingerId == fingerId) t.phase = TouchPhase::Ended;
}

void Input::setPointerPosition(vec2 position) {
  if (finite(position)) pointer_ = position;
}

void Input::age() {
  for (auto& k : keys_) k.down = k.up = false;
  for (auto& n : named_) n.down = false;
  // Finished touches must go before the loop below, which would otherwise turn them back into
  // stationary ones.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.began = false;
    t.deltaPosition = {};
  }
}

}  // namespace valkor
