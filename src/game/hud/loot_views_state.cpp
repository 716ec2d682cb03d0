/*
 * Takes a snapshot of the loot and inventory screens as one JSON object. lootViewsJson looks up
 * each view in the world and writes its key, while slotOf and gridOf turn slots and grids into
 * values. A view that is not found leaves its key out; a ground grid, drag icon or details tooltip
 * that is found but not showing gives null, so a reader can tell the two cases apart.
 */
#include "game/hud/loot_views_state.h"

#include <cmath>

#include "game/core/single_instance.h"
#include "game/hud/drag_icon_handdle.h"
#include "game/hud/gui_item_collector.h"
#include "game/hud/gui_item_equipped.h"
#include "game/hud/gui_i_stock_item_loader.h"
#include "game/hud/gui_item_loader.h"
#include "game/hud/show_item_in_ground.h"
#include "game/hud/tooltip_details.h"
#include "game/hud/tooltip_trigger.h"
#include "game/items/item_data.h"
#include "game/items/item_sticker.h"

namespace valkor {

namespace {

using json = nlohmann::json;

// Rounds to one decimal in double, halves away from zero: 12.34 becomes 123.4, then 123, then
// 12.3.
double tenth(float v) { return std::round(static_cast<double>(v) * 10) / 10; }

// Null stands for a missing or disabled label; an enabled label with empty text still gives an
// empty string.
json shown(const Ref<Text>& t) { return t && t->enabled() ? json(t->text()) : json(nullptr); }

// A slot as it draws: nothing once its stack is gone.
json slotOf(const GUIItemCollector& s) {
  if (!s.stack()) return nullptr;
  json j{{"name", shown(s.Name)}, {"num", shown(s.Num)}};
  // Unlike name and num, "ammo" is left out altogether when its line is missing or disabled.
  if (s.AmmoNum && s.AmmoNum->enabled()) j["ammo"] = s.AmmoNum->text();
  return j;
}

json gridOf(const ItemGrid& g) {
  json out = json::array();
  for (const Ref<GUIItemCollector>& s : g.slots)
    if (s) out.push_back(slotOf(*s));
  return out;
}

}  // namespace

json lootViewsJson(World& w) {
  json j = json::object();
  if (ShowItemInGround* g = w.findObjectOfType<ShowItemInGround>()) {
    j["nearby"] = g->itemInGroundUI && g->itemInGroundUI->activeSelf();
    j["ground"] = g->gridOn() ? gridOf(g->grid()) : json(nullptr);
  }
  // Each loader that follows the player writes the same key, so the last one found wins.
  for (GUIItemLoader* l : w.findObjectsOfType<GUIItemLoader>())
    if (l->followsPlayer) j["inventory"] = gridOf(l->grid());
  json equipped = json::array();
  for (GUIItemEquipped* e : w.findObjectsOfType<GUIItemEquipped>(true)) {
    const ItemSticker* p = e->point();
    if (!p) continue;
    // An inactive slot keeps its entry with a null slot, so its point still appears in the list.
    json slot = e->GUIItem && e->object().activeInHierarchy() ? slotOf(*e->GUIItem) : json(nullptr);
    equipped.push_back({{"point", p->Tag}, {"slot", slot}});
  }
  if (GUIIStockItemLoader* stock = w.findObjectOfType<GUIIStockItemLoader>()) j["stock"] = gridOf(stock->grid());
  j["equipped"] = equipped;
  if (DragIconHanddle* d = SingleInstance<DragIconHanddle>::of(w)) {
    const auto* r = d->getComponent<RectTransform>();
    j["drag"] = d->object().activeSelf() && r ? json{{"x", tenth(r->anchoredPosition.x)}, {"y", tenth(r->anchoredPosition.y)}}
                                               : json(nullptr);
  }
  if (TooltipDetails* t = TooltipDetails::Instance(w)) {
    const RectTransform* r = t->rect.get();
    if (t->showing() && r)
      j["tooltip"] = {{"header", t->Header ? json(t->Header->text()) : json(nullptr)},
                      {"content", t->Content ? json(t->Content->text()) : json(nullptr)},
                      {"x", tenth(r->anchoredPosition.x)},
                      {"y", tenth(r->anchoredPosition.y)},
                      {"pivot", {tenth(r->pivot.x), tenth(r->pivot.y)}}};
    else
      j["tooltip"] = nullptr;
  }
  // The clicked slot's window, when one shows: its name and the item it acts on.
  for (TooltipInstance* t : {static_cast<TooltipInstance*>(TooltipUsing::Instance(w)),
                             static_cast<TooltipInstance*>(TooltipTrade::Instance(w))})
    if (t && t->showing()) {
      // The stack is read from the slot now, not at the click, so a slot emptied since then gives
      // a null item. If both windows show, the trade window is written last and wins.
      ItemStack s = t->LastTrigger ? t->LastTrigger->stack() : nullptr;
      j["action"] = {{"window", t->object().name}, {"item", s && s->Item ? json(s->Item->ItemName) : json(nullptr)}};
    }
  return j;
}

}  // namespace valkor
