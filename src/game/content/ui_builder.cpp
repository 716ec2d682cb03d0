#include <fmt/format.h>

#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/character/mobile_controller.h"
#include "game/character/player_input_controller.h"
#include "game/hud/button_pad.h"
#include "game/hud/my_joystick.h"
#include "game/content/builders.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor::content {

namespace {

RectTransform* placeRect(SceneObject* o, vec2 at, vec2 size) {
  auto* r = o->addComponent<RectTransform>();
  r->anchorMin = r->anchorMax = {0, 0};
  r->anchoredPosition = at;
  r->sizeDelta = size;
  return r;
}

// The on-screen controls: the eight-button pad on the right edge, the stick bottom left, and the
// input controller that reads them.
void addControls(World& w, PlayerHUDCanvas* hud, SceneObject* root) {
  SceneObject* padParent = hud->allButtons ? hud->allButtons.get() : root;
  SceneObject* padObject = w.createObject("ButtonPad", padParent);
  auto* pad = padObject->addComponent<ButtonPad>();
  for (int n = 1; n <= 8; ++n) {
    SceneObject* b = w.createObject(fmt::format("Button{}", n), padObject);
    placeRect(b, kPadButtonAt(n), {70, 70});
    b->addComponent<Image>()->sprite = fmt::format("button{}", n);
    auto* trigger = b->addComponent<EventTrigger>();
    Ref<ButtonPad> padRef = pad;
    trigger->pointerDown = [padRef, n](const PointerEventData&) {
      if (padRef) padRef->OnPinterDown(n);
    };
    trigger->pointerUp = [padRef, n](const PointerEventData&) {
      if (padRef) padRef->OnPointerUp(n);
    };
  }
  SceneObject* stickParent = hud->MoveBtn ? hud->MoveBtn.get() : root;
  SceneObject* stick = w.createObject("Joystick", stickParent);
  placeRect(stick, kJoystickAt, {kJoystickSize, kJoystickSize});
  auto* joystick = stick->addComponent<TouchJoystick>();
  joystick->bgImg = stick->addComponent<Image>();
  SceneObject* knob = w.createObject("Knob", stick);
  auto* knobRect = knob->addComponent<RectTransform>();
  knobRect->sizeDelta = {80, 80};
  joystick->knobImg = knob->addComponent<Image>();
  root->addComponent<PlayerInputController>()->buttonPad = pad;
  if (hud->MobileController) hud->MobileController->addComponent<MobileController>();
}

}  // namespace

void addHud(World& w, const Built& built) {
  const HudData& data = built.data.hud;
  SceneObject* root = w.createObject("HUD");
  auto* hud = root->addComponent<PlayerHUDCanvas>();
  for (auto& p : data.panels) {
    SceneObject* o = w.createObject(p.name, root);
    o->setActive(false);
    auto* panel = o->addComponent<PanelInstance>();
    panel->LockMouse = p.lockMouse;
    panel->isClosed = true;
    hud->Pages.push_back(panel);
    if (p.name == "Map") hud->Map = o;
  }
  std::pair<const char*, Ref<Text> PlayerHUDCanvas::*> textFields[] = {
      {"AliveText", &PlayerHUDCanvas::AliveText}, {"CountdownText", &PlayerHUDCanvas::CountdownText},
      {"BroadcastText", &PlayerHUDCanvas::BroadcastText}, {"infoText", &PlayerHUDCanvas::infoText},
      {"AmmoText", &PlayerHUDCanvas::AmmoText}, {"textFPS", &PlayerHUDCanvas::textFPS}};
  for (auto& name : data.texts)
    for (auto& [field, member] : textFields)
      if (name == field) hud->*member = w.createObject(name, root)->addComponent<Text>();
  std::pair<const char*, Ref<SceneObject> PlayerHUDCanvas::*> objectFields[] = {
      {"Canvas", &PlayerHUDCanvas::Canvas}, {"MiniMap", &PlayerHUDCanvas::MiniMap},
      {"MobileController", &PlayerHUDCanvas::MobileController}, {"packageBtn", &PlayerHUDCanvas::packageBtn},
      {"MoveBtn", &PlayerHUDCanvas::MoveBtn}, {"allButtons", &PlayerHUDCanvas::allButtons},
      {"fireBtn", &PlayerHUDCanvas::fireBtn}, {"outPlanebtn", &PlayerHUDCanvas::outPlanebtn},
      {"allButtonsTip", &PlayerHUDCanvas::allButtonsTip}, {"outPlaneTip", &PlayerHUDCanvas::outPlaneTip},
      {"moveTip", &PlayerHUDCanvas::moveTip}, {"playerHud", &PlayerHUDCanvas::playerHud},
      {"luckgift", &PlayerHUDCanvas::luckgift}, {"weaponAD", &PlayerHUDCanvas::weaponAD},
      {"gifttip", &PlayerHUDCanvas::gifttip}, {"bulletPanel", &PlayerHUDCanvas::bulletPanel}};
  for (auto& [name, active] : data.objects)
    for (auto& [field, member] : objectFields)
      if (name == field) {
        SceneObject* o = w.createObject(name, root);
        o->setActive(active);
        hud->*member = o;
      }
  addControls(w, hud, root);
}

}  // namespace valkor::content
