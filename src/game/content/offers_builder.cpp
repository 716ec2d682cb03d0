/*
 * Builds the supply offers and the air drop from the offers data. addOffers fills two HUD panels
 * with bags and adds a carousel, the flying offer and the air package panel, while
 * buildAirDropTemplate prepares the crate the plane releases. Both resolve item keys through
 * itemsOf, so the item definitions must be in built beforehand.
 */
#include <fmt/format.h>

#include "engine/physics.h"
#include "engine/pointer.h"
#include "engine/renderer.h"
#include "engine/ui_rect.h"
#include "game/content/builders.h"
#include "game/hud/air_package_panel.h"
#include "game/hud/change_package.h"
#include "game/hud/fly_btn.h"
#include "game/hud/fly_btn_manager.h"
#include "game/hud/get_ad_weapon.h"
#include "game/hud/panel_instance_bullet.h"
#include "game/items/item_data.h"
#include "game/core/timeline.h"
#include "game/ui/player_hud_canvas.h"
#include "game/world/air_drop.h"
#include "game/world/airplane.h"
#include "game/world/fly_drop_mgr.h"

namespace valkor::content {

namespace {
// The definitions of `keys`, an unknown key as an empty slot (the bag skips it).
std::vector<Ref<ItemData>> itemsOf(World& w, const Built& built, const std::vector<std::string>& keys) {
  std::vector<Ref<ItemData>> out;
  for (const std::string& k : keys) {
    Ref<ItemData> d = built.item(k);
    // The slot is kept so that positions still match the key list: with the second of three keys
    // unknown, the result is item, empty, item.
    if (!d) w.log().warning("offers: no item " + quote(k) + "; its slot stays empty");
    out.push_back(d);
  }
  return out;
}

// Entry is the component type, so both kinds of bag share one layout. Passing no keys gives the
// bag the common bagItems list; id names the object and marks the entry but does not choose the
// items.
template <class Entry>
Entry* addBag(World& w, const Built& built, SceneObject* parent, int id,
              const std::vector<std::string>* keys = nullptr) {
  SceneObject* o = w.createObject(fmt::format("Bag{}", id), parent);
  auto* e = o->addComponent<Entry>();
  e->id = id;
  e->items = itemsOf(w, built, keys ? *keys : built.data.offers.bagItems);
  e->btnSelect = w.createObject("Select", o);
  SceneObject* taken = w.createObject("Taken", o);
  taken->setActive(false);
  e->select = taken;
  return e;
}
// The summoned crate: falls slowly once it is released, smoke where it lands.
SceneObject* dropBoxTemplate(World& w) {
  SceneObject* box = w.createTemplate("DropBox");
  box->addComponent<Renderer>();
  auto* body = box->addComponent<Rigidbody>();
  body->drag = 0.5f;
  auto* drop = box->addComponent<FlyDropMgr>();
  drop->rig = body;
  SceneObject* smoke = w.createTemplate("Smoke");
  smoke->addComponent<Renderer>();
  drop->smoke = smoke;
  return box;
}

// The flying supply offer over the whole screen: per kind a title, a drifting button (the one a
// landing replaces is "FlyParent"; a tap on it opens the offer) and a panel; the fixed supply
// button; the drop box.
constexpr float kFlyButtonSize = 100;
void addFlyOffer(World& w, const Built& built) {
  SceneObject* root = w.createObject("FlyBtnManager");
  auto* screen = root->addComponent<RectTransform>();
  // Anchors from corner to corner with no extra size make this rectangle match its parent's; the
  // buttons below receive it as rect.
  screen->anchorMin = {0, 0};
  screen->anchorMax = {1, 1};
  screen->sizeDelta = {0, 0};
  auto* fly = root->addComponent<FlyBtnManager>();
  fly->items = itemsOf(w, built, built.data.offers.flyItems);
  // One index stands for one kind across titles, flyBtns and flyPanels, so the three lists have to
  // grow together.
  for (int i = 0; i < 3; ++i) {
    SceneObject* title = w.createObject(fmt::format("Title{}", i), root);
    title->setActive(false);
    fly->titles.emplace_back(title);
    SceneObject* button = w.createObject("FlyParent", root);
    button->addComponent<RectTransform>()->sizeDelta = {kFlyButtonSize, kFlyButtonSize};
    button->addComponent<FlyBtn>()->rect = screen;
    // The click handler holds a Ref and tests it, so a tap after the manager is gone does nothing.
    Ref<FlyBtnManager> manager = fly;
    button->addComponent<Button>()->onClick.add([manager] {
      if (manager) manager->ShowAward();
    });
    button->setActive(false);
    fly->flyBtns.emplace_back(button);
    SceneObject* panel = w.createObject(fmt::format("FlyPanel{}", i), root);
    panel->setActive(false);
    fly->flyPanels.emplace_back(panel);
  }
  fly->flyBtn = w.createObject("FlyBtn", root);
  fly->flyBtn->setActive(false);
  fly->dropBox = dropBoxTemplate(w);
}
}  // namespace

// Run it after the plane has been built: the crate is handed to the plane's Airplane component as
// DropObject, and without a plane that link is simply not made.
void buildAirDropTemplate(World& w, Built& built) {
  SceneObject* crate = w.createTemplate("AirDrop");
  crate->addComponent<NetIdentity>();
  crate->addComponent<Renderer>();
  // Heavy enough that the parachute's lift only slows the fall; the drag caps its speed.
  auto* body = crate->addComponent<Rigidbody>();
  body->mass = 4;
  body->drag = 0.5f;
  auto* drop = crate->addComponent<AirDrop>();
  drop->Parachute = w.createObject("Parachute", crate);
  drop->Item = itemsOf(w, built, built.data.offers.airDropItems);
  drop->ItemNum = built.data.offers.airDropItemNum;
  if (built.plane)
    if (auto* plane = built.plane->getComponent<Airplane>()) plane->DropObject = crate;
}

// Needs the PlayerHUDCanvas in the world already. Without the canvas or one of its panels that
// panel's bags are skipped, while the carousel, flying offer and air package panel are made
// regardless.
void addOffers(World& w, const Built& built) {
  PlayerHUDCanvas* hud = w.findObjectOfType<PlayerHUDCanvas>();
  const OffersData& offers = built.data.offers;
  if (SceneObject* panel = hud ? hud->weaponAD.get() : nullptr) {
    auto* width = panel->addComponent<SupplyPanelWidth>();
    // Reuses the panel's RectTransform when it has one, so a second is not added.
    width->rect = panel->getComponent<RectTransform>() ? panel->getComponent<RectTransform>()
                                                        : panel->addComponent<RectTransform>();
    width->close.closedBtn = w.createObject("Close", panel);
    for (int id : offers.supplyBags) width->package.emplace_back(&addBag<GetADWeapon>(w, built, panel, id)->object());
  }
  if (SceneObject* panel = hud ? hud->bulletPanel.get() : nullptr) {
    auto* bullet = panel->addComponent<PanelInstanceBullet>();
    bullet->close.closedBtn = w.createObject("Close", panel);
    // A null pointer makes addBag use bagItems, so bullet bags without a list of their own fall
    // back to the common one.
    const std::vector<std::string>* keys = offers.bulletItems.empty() ? nullptr : &offers.bulletItems;
    for (int id : offers.bulletBags)
      bullet->package.emplace_back(&addBag<GetADWeaponBullet>(w, built, panel, id, keys)->object());
  }
  SceneObject* carousel = w.createObject("ChangePackage");
  auto* change = carousel->addComponent<ChangePackage>();
  change->bg = w.createObject("Background", carousel);
  change->bg->setActive(false);
  for (int id : offers.carousel) {
    auto* e = addBag<GetADWeapon>(w, built, carousel, id);
    e->object().setActive(false);
    // Stores the entry component itself, whereas the two panels above store its scene object.
    change->packages.emplace_back(e);
  }
  addFlyOffer(w, built);
  SceneObject* air = w.createObject("AirPackagePanel");
  auto* package = air->addComponent<AirPackagePanel>();
  package->airPackage = w.createObject("AirPackage", air);
  package->airPackage->setActive(false);
}

}  // namespace valkor::content
