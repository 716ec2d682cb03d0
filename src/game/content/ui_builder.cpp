#include "engine/ui_text.h"
#include "game/content/builders.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor::content {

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
}

}  // namespace valkor::content
