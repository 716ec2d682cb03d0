/*
 * Keeps the immediate interface of one frame: the elements drawn in it, and the clicks, text and
 * key waiting to be taken. Input is queued with frame 0, and the first begin of a frame stamps it
 * with that frame's number. Drawing calls go through begin, so the first of them in a new frame
 * clears the old elements and drops stale input. Buttons and text fields consume what they use,
 * which makes the order of calls matter.
 */
#include "engine/immediate_ui.h"
#include "engine/lighting.h"
#include "engine/world.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/utf8.h"
#include <cmath>

namespace valkor {

RenderSettings& renderSettings(World& w) { return w.state<RenderSettings>(); }

void ImmediateUi::begin(const World& w) {
  uint64_t now = w.time().frameCount;
  // Later calls in the same frame must change nothing, or they would wipe the elements already
  // added.
  if (frame_ == now) return;
  frame_ = now;
  elements_.clear();
  // Events seen by an earlier frame that nothing took are gone; new ones belong to this frame.
  std::erase_if(clicks_, [&](const PendingClick& c) { return c.frame != 0 && c.frame < now; });
  // A click queued before frame 10 is stamped 10 by that frame's first begin, and dropped by the
  // next frame that calls begin.
  for (PendingClick& c : clicks_) c.frame = now;
  if (typedFrame_ != 0 && typedFrame_ < now) typed_.clear();
  if (!typed_.empty()) typedFrame_ = now;
  if (keyFrame_ != 0 && keyFrame_ < now) key_.reset();
  if (key_) keyFrame_ = now;
}

// The returned reference lasts only until the next add, which may reallocate the vector, or until
// the next frame clears it.
GuiElement& ImmediateUi::add(const World& w, GuiElement e) {
  begin(w);
  e.depth = depth;
  elements_.push_back(std::move(e));
  return elements_.back();
}

void ImmediateUi::label(World& w, GuiLabel l) { add(w, std::move(l)); }

void ImmediateUi::label(World& w, GuiRect r, std::string text, int fontSize, Color color, GuiAnchor anchor) {
  GuiElement e;
  e.x = r.x, e.y = r.y, e.width = r.width, e.height = r.height;
  e.text = std::move(text);
  e.fontSize = fontSize;
  e.color = color;
  e.anchor = anchor;
  add(w, std::move(e));
}

bool ImmediateUi::button(World& w, GuiRect r, std::string_view text) {
  GuiElement e;
  e.kind = GuiElement::Kind::Button;
  e.x = r.x, e.y = r.y, e.width = r.width, e.height = r.height;
  e.text = text;
  add(w, std::move(e));
  // The click is removed once taken, so of two overlapping buttons the one called first gets it.
  auto hit = std::find_if(clicks_.begin(), clicks_.end(), [&](const PendingClick& c) { return r.contains(c.x, c.y); });
  if (hit == clicks_.end()) return false;
  clicks_.erase(hit);
  return true;
}

std::string ImmediateUi::textField(World& w, std::string_view name, GuiRect r, std::string value, int maxLength) {
  begin(w);
  // A field without a name can never have the focus, even when focus_ is empty too.
  bool focused = !name.empty() && focus_ == name;
  if (focused && !typed_.empty()) {
    value += typed_;
    // Cleared at once, so that a second call with the same name in this frame does not append the
    // text again.
    typed_.clear();
  }
  // The limit counts code points rather than bytes and also shortens the value passed in; zero or
  // less means no limit.
  if (maxLength > 0) value = std::string(utf8::prefixCodePoints(value, static_cast<size_t>(maxLength)));
  GuiElement e;
  e.kind = GuiElement::Kind::TextField;
  e.x = r.x, e.y = r.y, e.width = r.width, e.height = r.height;
  e.text = value;
  e.name = name;
  e.focused = focused;
  add(w, std::move(e));
  return value;
}

void ImmediateUi::texture(World& w, GuiRect r, std::string_view name, Color tint) {
  GuiElement e;
  e.kind = GuiElement::Kind::Texture;
  e.x = r.x, e.y = r.y, e.width = r.width, e.height = r.height;
  e.text = name;
  e.color = tint;
  add(w, std::move(e));
}

std::optional<Key> ImmediateUi::keyEvent(World& w) {
  begin(w);
  // The queued key is not consumed: every caller in this frame sees it, and it hides the real
  // keyboard.
  if (key_) return key_;
  const Input& in = Input::of(w);
  for (Key k : {Key::Return, Key::Escape})
    if (in.getKeyDown(k)) return k;
  return std::nullopt;
}

void ImmediateUi::click(float x, float y) { clicks_.push_back({x, y, 0}); }

void ImmediateUi::type(std::string_view text) {
  typed_ += text;
  // Back to unseen, so the whole buffer, with any earlier text still in it, survives the next
  // begin.
  typedFrame_ = 0;
}

void ImmediateUi::pressKey(Key k) {
  key_ = k;
  keyFrame_ = 0;
}

const std::vector<GuiElement>& ImmediateUi::drawn(const World& w) const {
  static const std::vector<GuiElement> none;
  // Without a begin in the current frame the stored elements are old, so an empty list is
  // returned.
  return frame_ == w.time().frameCount ? elements_ : none;
}

const GuiElement* ImmediateUi::find(const World& w, GuiElement::Kind kind, std::string_view text) const {
  for (const GuiElement& e : drawn(w))
    if (e.kind == kind && e.text == text) return &e;
  return nullptr;
}

ImmediateUi& gui(World& w) { return w.state<ImmediateUi>(); }


}  // namespace valkor
