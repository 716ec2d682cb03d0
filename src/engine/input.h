#pragma once
// The input seam of a world: keys, named axes and buttons, and touches in screen pixels (origin at
// the bottom left, as the interface's rectangles). Whatever produces input — a headless pilot, a
// script, a test, a desktop window later — writes it here between frames; the game reads it during
// the frame. What was pressed or began in a frame is reported as such for that one frame: the
// world's input system ages the state at the end of every frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace valkor {

class World;

enum class Key : uint8_t { Escape, N, Return, LeftShift, Count };
// "Escape", "N", "Return", "LeftShift"; nothing for any other text.
std::optional<Key> keyFromName(std::string_view name);
const char* keyName(Key k);

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  vec2 position{};
  vec2 deltaPosition{};  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
  // Went down this frame; stays true when it also ended before the frame ran (a tap shorter than
  // a frame is still a down and an up).
  bool began = true;
};

class Input {
 public:
  static Input& of(World& w);

  // ---- feeding (between frames) ----
  void setKey(Key k, bool down);
  // A named axis keeps its value until set again; non-finite values count as 0.
  void setAxis(std::string_view name, float value);
  void setButton(std::string_view name, bool down);
  // A touch that begins, moves or ends. A finger that is already down and begins again moves
  // instead; moving or ending an unknown finger does nothing. Non-finite positions are ignored.
  void touchBegin(int fingerId, vec2 position);
  void touchMove(int fingerId, vec2 position);
  void touchEnd(int fingerId);
  // The pointer over the screen (a mouse), which hovers over the interface whether or not a touch
  // is down. There is none until a position is given; non-finite positions are ignored.
  void setPointerPosition(vec2 position);
  void clearPointer() { pointer_.reset(); }

  // ---- reading (during the frame) ----
  bool getKey(Key k) const { return keys_[static_cast<int>(k)].held; }
  bool getKeyDown(Key k) const { return keys_[static_cast<int>(k)].down; }
  bool getKeyUp(Key k) const { return keys_[static_cast<int>(k)].up; }
  float getAxis(std::string_view name) const;
  bool getButton(std::string_view name) const;
  bool getButtonDown(std::string_view name) const;
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* touch(int fingerId) const;
  const std::optional<vec2>& pointerPosition() const { return pointer_; }

  // End of frame: pressed/released marks clear, moved touches become stationary, ended touches go.
  void age();

 private:
  struct KeyState {
    bool held = false, down = false, up = false;
  };
  struct Named {
    std::string name;
    float axis = 0;
    bool held = false, down = false;
  };
  Named& named(std::string_view name);
  const Named* findNamed(std::string_view name) const;

  KeyState keys_[static_cast<int>(Key::Count)];
  std::vector<Named> named_;
  std::vector<Touch> touches_;
  std::optional<vec2> pointer_;
};

}  // namespace valkor
