#include <fmt/format.h>

#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/character/mobile_controller.h"
#include "game/character/player_input_controller.h"
#include "game/hud/button_pad.h"
#include "game/hud/end_match_hud.h"
#include "game/hud/game_menu_canvas.h"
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
  addEndScreens(w, root, built);
}

namespace {

SceneObject* child(World& w, SceneObject* parent, const char* name, bool active) {
  SceneObject* o = w.createObject(name, parent);
  o->setActive(active);
  return o;
}

Text* text(World& w, SceneObject* parent, const char* name) { return w.createObject(name, parent)->addComponent<Text>(); }

Image* image(World& w, SceneObject* parent, const char* name, vec2 at, vec2 size) {
  SceneObject* o = w.createObject(name, parent);
  placeRect(o, at, size);
  return o->addComponent<Image>();
}

// One result screen on its panel: the revive offer, the way on, the settlement panels of both
// modes. The controls sit in screen pixels of the default canvas.
void addEndScreen(World& w, SceneObject* panel, bool win, const Built& built) {
  auto* s = panel->addComponent<EndMatchHUD>();
  s->win = win;
  if (!built.data.hud.reliveItem.empty()) s->item = built.item(built.data.hud.reliveItem);
  s->PlayerName = text(w, panel, "PlayerName");
  s->KillCount = text(w, panel, "KillCount");
  s->Rank = text(w, panel, "Rank");
  s->Rank2 = text(w, panel, "Rank2");
  s->quitBtn = child(w, panel, "quitBtn", true);
  SceneObject* controls = child(w, panel, "ResultControls", true);
  s->gameObjects = {controls};
  s->icon = image(w, panel, "icon", {640, 200}, {600, 120});
  s->btn = image(w, panel, "btn", {640, 120}, {200, 60});
  s->hide = child(w, panel, "hide", false);
  s->adtip = child(w, panel, "adtip", false);
  s->unlock = child(w, panel, "unlock", false);
  s->loadADTip = child(w, panel, "loadADTip", false);
  if (!win) {
    SceneObject* offer = child(w, panel, "relivePanel", false);
    s->relivePanel = offer;
    s->time = text(w, offer, "time");
    s->reliveBtn = child(w, offer, "reliveBtn", false);
    s->quitReliveBtn = child(w, offer, "quitReliveBtn", false);
    s->reliveIcon = image(w, offer, "reliveIcon", {640, 200}, {600, 120});
    s->reliveBtnIcon = image(w, offer, "reliveBtnIcon", {640, 120}, {200, 60});
    for (int id = 1; id <= 3; ++id) {
      SceneObject* bag = child(w, offer, "ReliveBag", false);
      auto* b = bag->addComponent<GetADWeaponRelive>();
      b->id = id;
      s->relives.push_back(b);
    }
  }
  SceneObject* classic = child(w, panel, "settlePannel", false);
  s->settlePannel = classic;
  s->settleName = text(w, classic, "settleName");
  s->settleRank = text(w, classic, "settleRank");
  s->settleKill = text(w, classic, "settleKill");
  s->settleCoin = text(w, classic, "settleCoin");
  s->settleTime = text(w, classic, "settleTime");
  SceneObject* alone = child(w, panel, "settlePannelalone", false);
  s->settlePannelalone = alone;
  s->settleNamealone = text(w, alone, "settleNamealone");
  s->settleRankalone = text(w, alone, "settleRankalone");
  s->settleKillalone = text(w, alone, "settleKillalone");
  s->settleCoinalone = text(w, alone, "settleCoinalone");
  s->settleTimealone = text(w, alone, "settleTimealone");
}

}  // namespace

void addEndScreens(World& w, SceneObject* hudRoot, const Built& built) {
  auto* hud = hudRoot->getComponent<PlayerHUDCanvas>();
  if (!hud) return;
  if (PanelInstance* p = hud->find("Win")) addEndScreen(w, &p->object(), true, built);
  if (PanelInstance* p = hud->find("Lose")) addEndScreen(w, &p->object(), false, built);
  if (PanelInstance* p = hud->find("InGameMenu")) p->object().addComponent<GameMenuCanvas>();
}

}  // namespace valkor::content
