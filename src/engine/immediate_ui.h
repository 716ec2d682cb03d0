#pragma once
// The immediate-mode interface as data: what components draw in onInterface is recorded as a draw
// list of the frame, read back by tests and by a viewer. The list holds the elements of the latest
// frame that drew any; drawn() gives those of the current frame only.
//
// Input reaches it as scripted events queued between frames: a click at a screen point (origin at
// the top left, as the elements' rectangles) is taken by the first button drawn in the next frame
// that draws anything whose rectangle holds it; typed text goes to the text field that has the
// keyboard focus; a key event (queued, or a key of the input seam that went down this frame) is
// carried by that frame's interface pass. An event that nothing took is dropped after that frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/color.h"
#include "engine/input.h"

namespace valkor {

class World;

struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;  // from the top-left of the screen, pixels
  bool contains(float px, float py) const { return px >= x && py >= y && px <= x + width && py <= y + height; }
};

enum class GuiAnchor : uint8_t { UpperLeft, LowerLeft, MiddleCenter };

struct GuiElement {
  enum class Kind : uint8_t { Label, Button, TextField, Texture };
  Kind kind = Kind::Label;
  float x = 0, y = 0, width = 0, height = 0;  // from the top-left of the screen, pixels
  std::string text;                            // label and button text, field contents, texture name
  std::string name;                            // the control name of a text field
  int fontSize = 0;                            // 0: the default size
  Color color{};
  GuiAnchor anchor = GuiAnchor::UpperLeft;
  int depth = 0;  // lower in front
  bool focused = false;
};
using GuiLabel = GuiElement;

class ImmediateUi {
 public:
  // Drawing state: the depth of the elements that follow.
  int depth = 0;

  void label(World& w, GuiLabel label);
  void label(World& w, GuiRect r, std::string text, int fontSize = 0, Color color = {},
             GuiAnchor anchor = GuiAnchor::UpperLeft);
  // A button; true in the frame a queued click lands on it.
  bool button(World& w, GuiRect r, std::string_view text);
  // A one-line text field named `name` for focus: returns `value` with the text typed into it
  // while it has the focus, cut at `maxLength` code points (0 or less: no limit).
  std::string textField(World& w, std::string_view name, GuiRect r, std::string value, int maxLength = 0);
  // A texture stretched over `r`, tinted with `tint`.
  void texture(World& w, GuiRect r, std::string_view name, Color tint = {});

  // Focus of the text fields, by control name ("" : none).
  void focusControl(std::string_view name) { focus_ = name; }
  const std::string& focusedControl() const { return focus_; }
  // The key event this frame's interface pass carries, if any.
  std::optional<Key> keyEvent(World& w);

  // ---- scripted input (between frames) ----
  void click(float x, float y);
  void type(std::string_view text);
  void pressKey(Key k);

  // The elements of the current frame, in drawing order (empty when nothing was drawn this frame).
  const std::vector<GuiElement>& drawn(const World& w) const;
  // The first element of the current frame of `kind` whose text is `text`, or null.
  const GuiElement* find(const World& w, GuiElement::Kind kind, std::string_view text) const;

 private:
  struct PendingClick {
    float x = 0, y = 0;
    uint64_t frame = 0;  // 0: not yet seen by a frame
  };
  void begin(const World& w);
  GuiElement& add(const World& w, GuiElement e);

  uint64_t frame_ = 0;
  std::vector<GuiElement> elements_;
  std::vector<PendingClick> clicks_;
  std::string typed_;
  uint64_t typedFrame_ = 0;
  std::optional<Key> key_;
  uint64_t keyFrame_ = 0;
  std::string focus_;
};
ImmediateUi& gui(World& w);

}  // namespace valkor
