#include <functional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/ui_rect.h"
#include "engine/ui_text.h"
#include "game/content/builders.h"
#include "game/hud/drag_equipped.h"
#include "game/hud/drag_icon_handdle.h"
#include "game/hud/drag_rect.h"
#include "game/hud/gui_i_stock_item_loader.h"
#include "game/hud/gui_item_collector.h"
#include "game/hud/gui_item_equipped.h"
#include "game/hud/show_item_in_ground.h"
#include "game/hud/toggle_equipped.h"
#include "game/hud/tooltip_details.h"
#include "game/hud/tooltip_trigger.h"
#include "game/hud/tooltips_manager.h"
#include "game/items/character_inventory.h"
#include "game/ui/panels_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/world/item_stocker.h"

namespace valkor::content {

namespace {

// A rectangle whose pivot sits at `at` pixels from the screen's bottom left.
RectTransform* screenRect(SceneObject* o, vec2 at, vec2 size, vec2 pivot = {0, 1}) {
  auto* r = o->addComponent<RectTransform>();
  r->anchorMin = r->anchorMax = {0, 0};
  r->pivot = pivot;
  r->anchoredPosition = at;
  r->sizeDelta = size;
  return r;
}

// A rectangle hung from the top left corner of its parent's.
RectTransform* topLeftRect(SceneObject* o, vec2 at, vec2 size) {
  auto* r = o->addComponent<RectTransform>();
  r->anchorMin = r->anchorMax = r->pivot = {0, 1};
  r->anchoredPosition = at;
  r->sizeDelta = size;
  return r;
}

Text* text(World& w, const char* name, SceneObject* parent, vec2 at, vec2 size) {
  SceneObject* o = w.createObject(name, parent);
  topLeftRect(o, at, size);
  return o->addComponent<Text>();
}

// The parts of one item slot: icon, count, name and ammunition line, drawn by its GUIItemCollector.
GUIItemCollector* slotParts(World& w, SceneObject* o) {
  auto* slot = o->addComponent<GUIItemCollector>();
  SceneObject* icon = w.createObject("Icon", o);
  topLeftRect(icon, {}, {kItemSlotSize, kItemSlotSize});
  slot->Icon = icon->addComponent<Image>();
  slot->Num = text(w, "Num", o, {0, -kItemSlotSize + 16}, {kItemSlotSize, 16});
  slot->Name = text(w, "Name", o, {0, 0}, {kItemSlotSize, 16});
  slot->AmmoNum = text(w, "AmmoNum", o, {0, -kItemSlotSize / 2}, {kItemSlotSize, 16});
  return slot;
}

// The grids' slot template: switched off and outside every grid, so that clearing a grid never
// takes it along.
SceneObject* slotTemplate(World& w, SceneObject* root) {
  SceneObject* t = w.createObject("ItemSlot", root);
  t->setActive(false);
  topLeftRect(t, {}, {kItemSlotSize, kItemSlotSize});
  slotParts(w, t);
  t->addComponent<TooltipTrigger>();
  return t;
}

RectTransform* grid(World& w, const char* name, SceneObject* parent, vec2 at) {
  SceneObject* o = w.createObject(name, parent);
  return screenRect(o, at, {5 * (kItemSlotSize + 3) + 3, kItemSlotSize + 3});
}

using ButtonAction = std::function<void()>;

// One sub-panel of an action window, named after the list type it serves, with its buttons in a
// row along the window's bottom.
void subPanel(World& w, SceneObject* window, PanelsManager& pm, const char* type,
              std::vector<std::pair<const char*, ButtonAction>> buttons) {
  SceneObject* p = w.createObject(type, window);
  topLeftRect(p, {}, {300, 120});
  p->setActive(false);
  auto* panel = p->addComponent<PanelInstance>();
  panel->isClosed = true;
  pm.Pages.push_back(panel);
  float x = 8;
  for (auto& [label, action] : buttons) {
    SceneObject* b = w.createObject(label, p);
    topLeftRect(b, {x, -84}, {90, 28});
    b->addComponent<Text>()->setText(label);
    b->addComponent<Button>()->onClick.add(std::move(action));
    x += 96;
  }
}

// The action window of a clicked slot: use, unequip and delete, by list.
void actionWindow(World& w, SceneObject* root) {
  SceneObject* o = w.createObject("TooltipUsing", root);
  screenRect(o, {}, {300, 120});
  auto* pm = o->addComponent<PanelsManager>();
  Ref<TooltipUsing> t = o->addComponent<TooltipUsing>();
  auto call = [t](void (TooltipUsing::*fn)()) -> ButtonAction {
    return [t, fn] {
      if (TooltipUsing* u = t.get()) (u->*fn)();
    };
  };
  subPanel(w, o, *pm, "Inventory", {{"Use", call(&TooltipUsing::Use)}, {"Delete", call(&TooltipUsing::Delete)}});
  subPanel(w, o, *pm, "Equipped",
           {{"Use", call(&TooltipUsing::Use)}, {"UnEquip", call(&TooltipUsing::UnEquip)},
            {"Delete", call(&TooltipUsing::Delete)}});
}

// The trade window: taking from the storage's list, storing from the player's own.
void tradeWindow(World& w, SceneObject* root) {
  SceneObject* o = w.createObject("TooltipTrade", root);
  screenRect(o, {}, {300, 120});
  auto* pm = o->addComponent<PanelsManager>();
  Ref<TooltipTrade> t = o->addComponent<TooltipTrade>();
  auto call = [t](bool (TooltipTrade::*fn)()) -> ButtonAction {
    return [t, fn] {
      if (TooltipTrade* u = t.get()) (u->*fn)();
    };
  };
  subPanel(w, o, *pm, ItemStocker::kTradeType, {{"Take", call(&TooltipTrade::Trade)}, {"TakeOne", call(&TooltipTrade::TradeOne)}});
  subPanel(w, o, *pm, "Inventory", {{"Store", call(&TooltipTrade::Trade)}, {"StoreOne", call(&TooltipTrade::TradeOne)}});
}

void detailsWindow(World& w, SceneObject* root) {
  SceneObject* o = w.createObject("TooltipDetails", root);
  screenRect(o, {}, {300, 120});
  auto* t = o->addComponent<TooltipDetails>();
  t->Header = text(w, "Header", o, {8, -8}, {284, 24});
  t->Content = text(w, "Content", o, {8, -36}, {284, 76});
}

}  // namespace

void addLootViews(World& w, const Built&) {
  SceneObject* root = w.find("HUD");
  auto* hud = root ? root->getComponent<PlayerHUDCanvas>() : nullptr;
  if (!hud) return;
  SceneObject* canvas = hud->Canvas ? hud->Canvas.get() : root;
  SceneObject* slot = slotTemplate(w, root);

  // The marker and the ground grid; the grid lies in the inventory panel.
  SceneObject* ground = w.createObject("GroundLoot", root);
  auto* show = ground->addComponent<ShowItemInGround>();
  show->Item = slot;
  SceneObject* marker = w.createObject("itemInGroundUI", canvas);
  screenRect(marker, {600, 200}, {80, 24});
  marker->setActive(false);
  show->itemInGroundUI = marker;
  PanelInstance* inventory = hud->find("Inventory");
  if (inventory) {
    SceneObject* panel = &inventory->object();
    show->Canvas = grid(w, "GroundGrid", panel, kGroundGridAt);
    SceneObject* title = w.createObject("InventoryTitle", panel);
    screenRect(title, {20, 700}, {760, 24});
    title->addComponent<DragRect>();
    auto* list = w.createObject("InventoryList", panel)->addComponent<GUIItemLoader>();
    list->Canvas = grid(w, "InventoryGrid", &list->object(), kInventoryGridAt);
    list->Item = slot;
    list->Type = "Inventory";
    list->followsPlayer = true;
    // The equipped column: every attachment point of a character but the hands and the
    // first-person point, in the points' order.
    for (int i = 1; i <= kEquippedSlots; ++i) {
      SceneObject* o = w.createObject(fmt::format("Equipped{}", i), panel);
      screenRect(o, kEquippedSlotAt(i), {kItemSlotSize, kItemSlotSize});
      slotParts(w, o);
      auto* view = o->addComponent<GUIItemEquipped>();
      view->Index = i;
      o->addComponent<DragEquipped>();
      o->addComponent<TooltipTrigger>()->Type = "Equipped";
      o->addComponent<ToggleEquipped>()->Equipped = view;
    }
  }
  if (PanelInstance* trade = hud->find("InventoryTrade")) {
    // The player's own list beside the storage's, so that either side's slots trade.
    auto* own = w.createObject("TradeInventoryList", &trade->object())->addComponent<GUIItemLoader>();
    own->Canvas = grid(w, "TradeInventoryGrid", &own->object(), kGroundGridAt);
    own->Item = slot;
    own->Type = "Inventory";
    own->followsPlayer = true;
    SceneObject* o = w.createObject("StockList", &trade->object());
    auto* stock = o->addComponent<GUIIStockItemLoader>();
    stock->Canvas = grid(w, "StockGrid", o, kInventoryGridAt);
    stock->Item = slot;
    screenRect(o, {20, 700}, {400, 600});
    o->addComponent<DropStockArea>();
    Ref<GUIIStockItemLoader> ref = stock;
    hud->SecondItemLoader = [ref](CharacterInventory& inv, const std::string& type) {
      if (GUIIStockItemLoader* l = ref.get()) l->OpenInventory(inv, type);
    };
  }

  // In front of everything else: the drag icon and the tooltip windows, and their watcher.
  SceneObject* drag = w.createObject("ImageDrag", root);
  screenRect(drag, {}, {kItemSlotSize, kItemSlotSize}, {0.5f, 0.5f});
  drag->addComponent<Image>();
  drag->addComponent<DragIconHanddle>();
  detailsWindow(w, root);
  actionWindow(w, root);
  tradeWindow(w, root);
  w.createObject("TooltipsManager", root)->addComponent<TooltipsManager>();
}

}  // namespace valkor::content
