// The character roster and shop of the menu scene: the cards of roster.json in the panel
// "Roster", the creation screen in the panel "CharacterCreator", the character-creation component
// with its preview point, and the lucky wheel's panel "panelLuckdraw" the wheel cards open.
//
// Names the menu is driven by: the cards "Character<N>" (the card's own button selects it) with
// their buy buttons "BuyCharacter<N>"; the screen's buttons "ADCoin", "ReturnHome" and
// "NewCharacter" (opens the creation screen), its tip "RosterTip"; the popup "characterItem" with
// its button "characterItemOk"; the creation screen's field "NameInput", its buttons
// "CreateCharacterButton" and "CreatorReturnHome", its tip "NameErrorTip" and the saved
// characters' badges "CharacterBadge<N>" (the badge plays its character) with "DeleteCharacter<N>".

#include <fmt/format.h>

#include "game/content/builders.h"
#include "game/frontend/character_creator_canvas.h"
#include "game/frontend/gui_character_preset.h"
#include "game/frontend/whell_my_test.h"
#include "game/netgame/main_menu_manager.h"

namespace valkor::content {

namespace {

SceneObject* hidden(World& w, const char* name, SceneObject* parent) {
  SceneObject* o = w.createObject(name, parent);
  o->setActive(false);
  return o;
}

Button* button(World& w, const std::string& name, SceneObject* parent, std::function<void()> onClick) {
  auto* b = w.createObject(name, parent)->addComponent<Button>();
  b->onClick.add(std::move(onClick));
  return b;
}

void addWheelPanel(World& w, SceneObject* root, const Built& built, GUICharacterPresetLoader* loader) {
  // The home screen's wheel when the scene has one already; otherwise the panel is made here.
  MyTestWhell* existing = w.findObjectOfType<MyTestWhell>(true);
  SceneObject* panel = existing ? &existing->object() : nullptr;
  if (!panel) {
    panel = hidden(w, "panelLuckdraw", root);
    auto* wheel = panel->addComponent<MyTestWhell>();
    if (built.data.wheel) wheel->apply(*built.data.wheel);
    wheel->node = w.createObject("node", panel);
    for (int i = 0; i < 8; ++i) wheel->lights.push_back(w.createObject(fmt::format("lamp{}", i), panel));
    Ref<MyTestWhell> ref(wheel);
    Ref<SceneObject> self(panel);
    wheel->lettoryBtn = button(w, "lettoryBtn", panel, [ref] { if (ref) ref->StartClick(); });
    wheel->lettoryBtnAds = button(w, "lettoryBtnAds", panel, [ref] { if (ref) ref->StartClickAds(); });
    wheel->okBnt = button(w, "okBnt", panel, [ref] { if (ref) ref->SureClick(); });
    wheel->closedBtn = button(w, "closedBtn", panel, [self] { if (self) self->setActive(false); });
    wheel->panel_coin = hidden(w, "panel_coin", panel);
    wheel->panel_character = hidden(w, "panel_character", panel);
    wheel->panel_extra = hidden(w, "panel_extra", panel);
    wheel->panel_changecharacter = hidden(w, "panel_changecharacter", panel);
    wheel->text_coin = w.createObject("text_coin", wheel->panel_coin.get())->addComponent<Text>();
    wheel->text_character = w.createObject("text_character", wheel->panel_character.get())->addComponent<Text>();
    wheel->slider = w.createObject("slider", panel)->addComponent<Image>();
  }
  loader->panelLuckdraw = panel;
}

}  // namespace

void addRoster(World& w, const Built& built) {
  MainMenuManager* menu = w.findObjectOfType<MainMenuManager>(true);
  if (!menu) return;
  SceneObject* root = &menu->object();

  // The creation component lives on an object that is always on, so the saved characters load
  // when the menu starts; its screen is the panel "CharacterCreator".
  SceneObject* creatorObject = w.createObject("CharacterCreatorCanvas", root);
  auto* creator = creatorObject->addComponent<CharacterCreatorCanvas>();
  creator->previewPoint = w.createObject("PreviewPoint", creatorObject);
  if (PanelInstance* screen = menu->find("CharacterCreator")) {
    SceneObject* s = &screen->object();
    auto* field = w.createObject("NameInput", s)->addComponent<InputField>();
    field->characterLimit = 16;
    creator->nameInput = field;
    creator->errorTip = hidden(w, "NameErrorTip", s);
    w.createObject("NameErrorText", creator->errorTip.get())->addComponent<Text>()->setText("This name cannot be used");
    Ref<CharacterCreatorCanvas> ref(creator);
    button(w, "CreateCharacterButton", s, [ref] { if (ref) ref->CreateCharacter(); });
    Ref<MainMenuManager> menuRef(menu);
    button(w, "CreatorReturnHome", s, [menuRef] { if (menuRef) menuRef->OpenPanelByName("Home"); });
    SceneObject* badges = w.createObject("CharacterBadges", s);
    badges->addComponent<CharactersBadgesRefresher>();
    creator->badgesParent = badges;
  }

  PanelInstance* rosterPanel = menu->find("Roster");
  if (!rosterPanel) return;
  SceneObject* panel = &rosterPanel->object();
  auto* loader = w.createObject("CharacterPresetLoader", panel)->addComponent<GUICharacterPresetLoader>();
  loader->coinText = w.createObject("RosterCoins", panel)->addComponent<Text>();
  loader->tip = hidden(w, "RosterTip", panel);
  w.createObject("RosterTipText", loader->tip.get())->addComponent<Text>()->setText("Not enough coins");
  loader->characterItem = hidden(w, "characterItem", panel);
  loader->itemName = w.createObject("itemName", loader->characterItem.get())->addComponent<Text>();
  loader->itemImage = w.createObject("itemImage", loader->characterItem.get())->addComponent<Image>();
  Ref<SceneObject> popup = loader->characterItem;
  button(w, "characterItemOk", loader->characterItem.get(), [popup] { if (popup) popup->setActive(false); });
  loader->coinPrefab = w.createObject("coinPrefab", panel);
  loader->Canvas = w.createObject("Canvas", panel);
  Ref<GUICharacterPresetLoader> ref(loader);
  button(w, "ADCoin", panel, [ref] { if (ref) ref->ADCoin(); });
  button(w, "ReturnHome", panel, [ref] { if (ref) ref->ReturnHome(); });
  Ref<MainMenuManager> menuRef(menu);
  button(w, "NewCharacter", panel, [menuRef] { if (menuRef) menuRef->OpenPanelByName("CharacterCreator"); });
  addWheelPanel(w, root, built, loader);

  loader->itemNames.assign(GUICharacterPreset::kCards, "");
  loader->itemSprites.assign(GUICharacterPreset::kCards, "");
  SceneObject* cards = w.createObject("Cards", panel);
  for (const RosterCardData& c : built.data.roster) {
    SceneObject* o = w.createObject(fmt::format("Character{}", c.index), cards);
    auto* card = o->addComponent<GUICharacterPreset>();
    card->Index = c.index;
    card->price = c.price;
    card->characterload = loader;
    card->btnSelect = o->addComponent<Button>();
    card->Name = w.createObject("Name", o)->addComponent<Text>();
    card->Name->setText(c.name);
    card->locked = hidden(w, "locked", o);
    card->getButton = hidden(w, "getButton", o);
    // The buy button is the badge's: hidden with it once the character is owned.
    card->btnBuy = w.createObject(fmt::format("BuyCharacter{}", c.index), card->getButton.get())->addComponent<Button>();
    card->hidecharacter = hidden(w, "hidecharacter", o);
    card->selected = hidden(w, "selected", o);
    loader->itemNames[static_cast<size_t>(c.index)] = c.name;
    loader->itemSprites[static_cast<size_t>(c.index)] = c.sprite;
  }
}

}  // namespace valkor::content
