/*
 * Builds the match HUD under one root object from the HUD data and wires up its controls, bars,
 * maps and result screens. addHud creates the named panels, texts and objects first, because the
 * later steps read the PlayerHUDCanvas fields these fill: addControls hangs the pad and the stick
 * under two of them, and bindOutPlaneButton also needs the input controller that addControls puts
 * on the root. An object the data does not name leaves its field unset, and the step that wants it
 * falls back to the root or skips that control. The result screens come last, on panels found by
 * name.
 */
#include <fmt/format.h>

#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/character/mobile_controller.h"
#include "game/character/player_input_controller.h"
#include "game/hud/button_pad.h"
#include "game/hud/end_match_hud.h"
#include "game/hud/equip_weapon_btn.h"
#include "game/hud/game_menu_canvas.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/hud/my_joystick.h"
#include "game/content/builders.h"
#include "game/hud/crosshair.h"
#include "game/hud/gui_kill_badge.h"
#include "game/hud/minimap.h"
#include "game/hud/screen_damage.h"
#include "game/ui/dialog_m.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor::content {

namespace {

// Pins both anchors to the parent's {0, 0} corner, so `at` is an offset from there. rect() below
// leaves the anchors as they are created, so the same numbers can land elsewhere and the two
// helpers are not interchangeable.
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
  // allButtons is set by the object loop in addHud, and only when the data names it; without it
  // the pad hangs directly under the HUD root.
  SceneObject* padParent = hud->allButtons ? hud->allButtons.get() : root;
  SceneObject* padObject = w.createObject("ButtonPad", padParent);
  auto* pad = padObject->addComponent<ButtonPad>();
  // Counts from 1 because n is the button's number throughout: n = 3 gives the object Button3, the
  // sprite button3, the position kPadButtonAt(3) and the argument 3 in both handlers.
  for (int n = 1; n <= 8; ++n) {
    SceneObject* b = w.createObject(fmt::format("Button{}", n), padObject);
    placeRect(b, kPadButtonAt(n), {70, 70});
    b->addComponent<Image>()->sprite = fmt::format("button{}", n);
    auto* trigger = b->addComponent<EventTrigger>();
    // The handlers hold a Ref and test it on each event, so an event that finds it empty does
    // nothing. n is captured by value, since the loop variable is gone by the time a handler runs.
    Ref<ButtonPad> padRef = pad;
    trigger->pointerDown = [padRef, n](const PointerEventData&) {
      if (padRef) padRef->OnPinterDown(n);
    };
    // The release carries the same n as the press, so the pad can match the two.
    trigger->pointerUp = [padRef, n](const PointerEventData&) {
      if (padRef) padRef->OnPointerUp(n);
    };
  }
  SceneObject* stickParent = hud->MoveBtn ? hud->MoveBtn.get() : root;
  SceneObject* stick = w.createObject("Joystick", stickParent);
  placeRect(stick, kJoystickAt, {kJoystickSize, kJoystickSize});
  auto* joystick = stick->addComponent<TouchJoystick>();
  joystick->bgImg = stick->addComponent<Image>();
  // The knob is a child of the stick, so its position is relative to the background image, which
  // sits on the stick object itself next to TouchJoystick.
  SceneObject* knob = w.createObject("Knob", stick);
  auto* knobRect = knob->addComponent<RectTransform>();
  knobRect->sizeDelta = {80, 80};
  joystick->knobImg = knob->addComponent<Image>();
  // The controller must go on the HUD root: bindOutPlaneButton looks for it there.
  root->addComponent<PlayerInputController>()->buttonPad = pad;
  if (hud->MobileController) hud->MobileController->addComponent<MobileController>();
}

// The button for leaving the plane: a tap jumps the local player out (the controller on the HUD).
void bindOutPlaneButton(PlayerHUDCanvas* hud, SceneObject* root) {
  SceneObject* b = hud->outPlanebtn.get();
  if (!b) return;
  placeRect(b, kOutPlaneButtonAt, {120, 60});
  b->addComponent<Image>()->sprite = "outplane";
  // Found only if addControls has already run on the same root. In the other order the Ref would
  // be empty and a tap would silently do nothing.
  Ref<PlayerInputController> controller = root->getComponent<PlayerInputController>();
  b->addComponent<Button>()->onClick.add([controller] {
    if (controller) controller->OutPlane();
  });
}

// Sets size and position only; a caller that gives no position gets zero.
RectTransform* rect(SceneObject* o, vec2 size, vec2 at = {}) {
  auto* r = o->addComponent<RectTransform>();
  r->sizeDelta = size;
  r->anchoredPosition = at;
  return r;
}

// The flag is set before the caller adds components, so a part made with active false is already
// switched off while it is being filled.
SceneObject* child(World& w, const char* name, SceneObject* parent, bool active = true) {
  SceneObject* o = w.createObject(name, parent);
  o->setActive(active);
  return o;
}

ValueBar* valueBar(World& w, const char* name, SceneObject* parent, vec2 at) {
  SceneObject* o = child(w, name, parent);
  rect(o, {200, 16}, at);
  auto* bar = o->addComponent<ValueBar>();
  // The background and the bar start with the same size and position, so they coincide until one
  // of them is changed.
  bar->BarBG = rect(child(w, "BarBG", o), {200, 16});
  bar->Bar = rect(child(w, "Bar", o), {200, 16});
  return bar;
}

// A map view: the picture with both zone circles, the player's marker and the zone timer.
Minimap* mapView(World& w, SceneObject* o, vec2 size, bool fixedPlayer) {
  auto* map = o->addComponent<Minimap>();
  map->FixedPlayer = fixedPlayer;
  SceneObject* picture = child(w, "MapImage", o);
  rect(picture, size);
  map->MiniMap = picture->addComponent<Image>();
  // Both zone circles are children of the picture, so they move with it, while the player's marker
  // hangs on the outer object and stays put when the picture moves. They start hidden and with no
  // size, as no zone is known yet.
  map->SafeArea = rect(child(w, "SafeArea", picture, false), {});
  map->DeadArea = rect(child(w, "DeadArea", picture, false), {});
  map->PlayerIndicator = rect(child(w, "PlayerIndicator", o), {16, 16});
  map->TimeText = child(w, "TimeText", o)->addComponent<Text>();
  return map;
}

// The equipped-item shortcuts along the bottom edge: one per weapon point of a character (the
// two rifles, the pistol, the melee weapon, the grenade: points 1 to 5 of the inventory's points),
// each a button that takes its stack into the hands.
void addEquippedShortcuts(World& w, PlayerHUDCanvas* hud, SceneObject* parent) {
  SceneObject* row = child(w, "Equipped", parent);
  auto* loader = row->addComponent<GUIItemEquippedLoader>();
  for (int i = 0; i < kEquippedShortcuts; ++i) {
    // The formatted string lives until the end of this statement, so the pointer passed here is
    // valid for the call but must not be kept.
    SceneObject* o = child(w, fmt::format("Shortcut{}", i + 1).c_str(), row);
    placeRect(o, kEquippedShortcutAt(i), {70, 70});
    auto* shortcut = o->addComponent<EquippedShortcut>();
    // Index counts from 1 to match the points, while the position uses the zero-based i: the first
    // shortcut has Index 1 and stands at kEquippedShortcutAt(0).
    shortcut->Index = i + 1;
    shortcut->Icon = o->addComponent<Image>();
    shortcut->ItemName = child(w, "Name", o)->addComponent<Text>();
    auto* button = o->addComponent<EquipWeaponBtn>();
    // One object carries the icon, the shortcut and the button, so Equipped refers back to the
    // very object that receives the click.
    button->Equipped = o;
    Ref<EquipWeaponBtn> ref = button;
    o->addComponent<EventTrigger>()->pointerClick = [ref](const PointerEventData&) {
      if (EquipWeaponBtn* b = ref.get()) b->EquippedWeapon();
    };
    loader->Shortcuts.emplace_back(shortcut);
  }
  hud->Equipped = loader;
}

}  // namespace

void addHud(World& w, const Built& built) {
  const HudData& data = built.data.hud;
  canvasScreen(w) = {data.screenWidth, data.screenHeight};
  SceneObject* root = w.createObject("HUD");
  auto* hud = root->addComponent<PlayerHUDCanvas>();
  // Each page starts closed, which is recorded twice: the object is inactive and isClosed is true.
  // The two have to agree.
  for (auto& p : data.panels) {
    SceneObject* o = w.createObject(p.name, root);
    o->setActive(false);
    auto* panel = o->addComponent<PanelInstance>();
    panel->LockMouse = p.lockMouse;
    panel->isClosed = true;
    hud->Pages.push_back(panel);
    if (p.name == "Map") hud->Map = mapView(w, o, {500, 500}, false);
  }
  // Pairs each name the data may use with the HUD field it fills. A new text field needs a row
  // here, or its name in the data creates nothing.
  std::pair<const char*, Ref<Text> PlayerHUDCanvas::*> textFields[] = {
      {"AliveText", &PlayerHUDCanvas::AliveText}, {"CountdownText", &PlayerHUDCanvas::CountdownText},
      {"BroadcastText", &PlayerHUDCanvas::BroadcastText}, {"infoText", &PlayerHUDCanvas::infoText},
      {"AmmoText", &PlayerHUDCanvas::AmmoText}, {"textFPS", &PlayerHUDCanvas::textFPS}};
  // Creation follows the data, not the table: a name without a row is skipped, a row without a
  // name leaves its field unset, and a name listed twice makes two objects with the field on the
  // second.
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
  // Works like the texts, except that the data also decides whether each object starts active.
  for (auto& [name, active] : data.objects)
    for (auto& [field, member] : objectFields)
      if (name == field) {
        SceneObject* o = w.createObject(name, root);
        o->setActive(active);
        hud->*member = o;
      }
  // Has to follow the object loop, which sets allButtons, MoveBtn, MobileController and
  // outPlanebtn, the fields these two calls read.
  addControls(w, hud, root);
  bindOutPlaneButton(hud, root);
  // The corner minimap moves the map under a fixed marker.
  if (SceneObject* corner = hud->MiniMap.get()) mapView(w, corner, {240, 240}, true);

  SceneObject* canvas = hud->Canvas ? hud->Canvas.get() : root;
  // The bars are 16 high and their positions 20 apart, which leaves a gap of 4 between them.
  hud->HPbar = valueBar(w, "HPbar", canvas, {0, -320});
  hud->WaterBar = valueBar(w, "WaterBar", canvas, {0, -340});
  addEquippedShortcuts(w, hud, canvas);
  std::pair<const char*, Ref<Image> PlayerHUDCanvas::*> crosshairs[] = {
      {"Crosshair", &PlayerHUDCanvas::Crosshair}, {"CrosshairHit", &PlayerHUDCanvas::CrosshairHit},
      {"CrosshairScope", &PlayerHUDCanvas::CrosshairScope}};
  for (auto& [name, member] : crosshairs) {
    // All three crosshair images exist from the start but hidden, so choosing one is only a matter
    // of switching objects on and off.
    SceneObject* o = child(w, name, root, false);
    rect(o, {32, 32});
    hud->*member = o->addComponent<Image>();
  }
  SceneObject* feed = child(w, "KillFeed", root);
  auto* popup = feed->addComponent<KillFeedPopup>();
  // Only the frame is hidden. The popup component sits on the active parent, so showing or hiding
  // the frame leaves the object that carries it alone.
  SceneObject* frame = child(w, "Frame", feed, false);
  popup->Frame = frame;
  popup->KillCount = child(w, "KillCount", frame)->addComponent<Text>();
  popup->KillDetail = child(w, "KillDetail", frame)->addComponent<Text>();
  hud->KillFeed = popup;

  SceneObject* compass = child(w, "Compass", canvas);
  compass->addComponent<Compass>()->CompassImage = rect(child(w, "CompassImage", compass), {720, 24}, {0, 340});
  SceneObject* badges = child(w, "KillBadges", root);
  rect(badges, {300, 120}, {480, 300});
  badges->addComponent<GUIKillBadgeManager>();
  SceneObject* flash = child(w, "ScreenDamage", root);
  // Sized from the same screen data as the canvas, so the tint spans the full width and height.
  rect(flash, {data.screenWidth, data.screenHeight});
  auto* damage = flash->addComponent<ScreenDamage>();
  damage->DamageSprite = flash->addComponent<Image>();
  // Red with zero alpha: the image is present but invisible until its alpha is raised.
  damage->DamageSprite->color = {1, 0, 0, 0};
  SceneObject* dialog = child(w, "DialogM", root);
  auto* dm = dialog->addComponent<DialogM>();
  // The panel has to be assigned before the next line, which reads it back as the parent of the
  // text.
  dm->panel = child(w, "panel", dialog, false);
  dm->text = child(w, "text", dm->panel.get())->addComponent<Text>();
  // Needs the panels from the first loop, because it asks the HUD for them by name.
  addEndScreens(w, root, built);
}

namespace {

Text* text(World& w, SceneObject* parent, const char* name) { return w.createObject(name, parent)->addComponent<Text>(); }

// Positions go through placeRect, so they count from the parent's {0, 0} corner.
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
  // The item is looked up only when the data names one; otherwise the field keeps its initial
  // value.
  if (!built.data.hud.reliveItem.empty()) s->item = built.item(built.data.hud.reliveItem);
  s->PlayerName = text(w, panel, "PlayerName");
  s->KillCount = text(w, panel, "KillCount");
  s->Rank = text(w, panel, "Rank");
  s->Rank2 = text(w, panel, "Rank2");
  s->quitBtn = child(w, "quitBtn", panel, true);
  SceneObject* controls = child(w, "ResultControls", panel, true);
  s->gameObjects = {controls};
  s->icon = image(w, panel, "icon", {640, 200}, {600, 120});
  s->btn = image(w, panel, "btn", {640, 120}, {200, 60});
  s->hide = child(w, "hide", panel, false);
  s->adtip = child(w, "adtip", panel, false);
  s->unlock = child(w, "unlock", panel, false);
  s->loadADTip = child(w, "loadADTip", panel, false);
  // The revive offer belongs to the losing screen alone. On the winning one these fields stay
  // unset and relives stays empty, so code shared by both screens has to allow for that.
  if (!win) {
    SceneObject* offer = child(w, "relivePanel", panel, false);
    s->relivePanel = offer;
    s->time = text(w, offer, "time");
    s->reliveBtn = child(w, "reliveBtn", offer, false);
    s->quitReliveBtn = child(w, "quitReliveBtn", offer, false);
    // Uses the same position and size values as icon above, and reliveBtnIcon those of btn.
    s->reliveIcon = image(w, offer, "reliveIcon", {640, 200}, {600, 120});
    s->reliveBtnIcon = image(w, offer, "reliveBtnIcon", {640, 120}, {200, 60});
    // The three bags share one object name, so only the id, 1 to 3, tells them apart.
    for (int id = 1; id <= 3; ++id) {
      SceneObject* bag = child(w, "ReliveBag", offer, false);
      auto* b = bag->addComponent<GetADWeaponRelive>();
      b->id = id;
      s->relives.push_back(b);
    }
  }
  // Both settlement panels are built on every result screen and start hidden, because nothing here
  // looks at the mode. The second mirrors the first field by field with the suffix "alone", so a
  // line added to one usually needs its twin.
  SceneObject* classic = child(w, "settlePannel", panel, false);
  s->settlePannel = classic;
  s->settleName = text(w, classic, "settleName");
  s->settleRank = text(w, classic, "settleRank");
  s->settleKill = text(w, classic, "settleKill");
  s->settleCoin = text(w, classic, "settleCoin");
  s->settleTime = text(w, classic, "settleTime");
  SceneObject* alone = child(w, "settlePannelalone", panel, false);
  s->settlePannelalone = alone;
  s->settleNamealone = text(w, alone, "settleNamealone");
  s->settleRankalone = text(w, alone, "settleRankalone");
  s->settleKillalone = text(w, alone, "settleKillalone");
  s->settleCoinalone = text(w, alone, "settleCoinalone");
  s->settleTimealone = text(w, alone, "settleTimealone");
}

}  // namespace

// Does nothing without the HUD component on the root, and each panel the HUD cannot find is passed
// over, so the data may leave out any of the three.
void addEndScreens(World& w, SceneObject* hudRoot, const Built& built) {
  auto* hud = hudRoot->getComponent<PlayerHUDCanvas>();
  if (!hud) return;
  if (PanelInstance* p = hud->find("Win")) addEndScreen(w, &p->object(), true, built);
  if (PanelInstance* p = hud->find("Lose")) addEndScreen(w, &p->object(), false, built);
  if (PanelInstance* p = hud->find("InGameMenu")) p->object().addComponent<GameMenuCanvas>();
}

}  // namespace valkor::content
