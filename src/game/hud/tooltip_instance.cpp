/*
 * Runs the hover tooltips and the windows of a clicked slot. OnHover starts a coroutine that
 * waits, then calls the virtual ShowTooltip each frame through followPointer until the hover ends,
 * and cleans up. hoverGeneration_ tells a coroutine whether a later hover has replaced it. The
 * ShowTooltip overload with a type opens a clicked slot's window and records LastTrigger, from
 * which TooltipUsing and TooltipTrade read the stack they act on before closing.
 */
#include "game/hud/tooltip_instance.h"

#include <algorithm>

#include "engine/input.h"
#include "game/character/mouse_lock.h"
#include "game/core/single_instance.h"
#include "game/hud/tooltip_trigger.h"
#include "game/core/valkor.h"
#include "game/hud/gui_i_stock_item_loader.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_item_equipment.h"
#include "game/ui/panels_manager.h"
#include "game/ui/player_hud_canvas.h"

namespace valkor {

namespace {
bool locked(World& w) { return MouseLock::of(w).MouseLocked; }
}  // namespace

void TooltipInstance::onCreate() {
  rect = getComponent<RectTransform>();
  panelsManager = getComponent<PanelsManager>();
}

void TooltipInstance::onStart() {
  panelsManager = getComponent<PanelsManager>();
  HideTooltip();
}

void TooltipInstance::HideTooltip() {
  if (object().activeSelf()) object().setActive(false);
}

void TooltipInstance::stopHoverRoutine() {
  // The coroutine belongs to the trigger that started it, not to this tooltip, so it must be
  // stopped through that trigger.
  if (Component* owner = hoverOwner_.get(); owner && hoverRoutine_) owner->stopRoutine(hoverRoutine_);
  hoverOwner_ = nullptr;
  hoverRoutine_ = {};
}

// Leaves the coroutine alone, which lets an outdated hover clean up without ending its successor.
void TooltipInstance::resetHover() {
  LastTrigger = nullptr;
  hover = false;
  HideTooltip();
}

void TooltipInstance::StopHover() {
  stopHoverRoutine();
  resetHover();
}

bool TooltipInstance::triggerGone() const {
  const TooltipTrigger* t = LastTrigger.get();
  // A slot hidden by a closed parent panel counts as gone too.
  return !t || !t->object().activeInHierarchy();
}

void TooltipInstance::OnHover(const PointerEventData& eventData, TooltipTrigger* trigger) {
  if (!trigger) return;
  // A hover that still runs ends at its next frame by itself (its trigger is no longer the
  // current one); a new one is started on the new slot.
  uint64_t generation = ++hoverGeneration_;
  RoutineId id = trigger->startRoutine(hoverRoutine(this, trigger, eventData.position, generation));
  // A routine that ended before its first wait is gone already.
  if (hoverGeneration_ == generation && id) {
    hoverOwner_ = trigger;
    hoverRoutine_ = id;
  }
}

bool TooltipInstance::followPointer(vec2 at) {
  if (!hover || locked(world()) || !LastTrigger || LastTrigger != currentTrigger) return false;
  World& w = world();
  vec2 pointer = Input::of(w).pointerPosition().value_or(at);
  // The pivot moves to the right edge when the tooltip would not fit: on a screen 1920 wide with a
  // tooltip 300 wide, a pointer beyond 1620 makes it extend to the left.
  if (RectTransform* r = rect.get()) r->pivot = pointer.x > canvasScreen(w).width - r->size().x ? vec2{1, 1} : vec2{0, 1};
  ShowTooltip(LastTrigger.get(), {pointer.x, pointer.y - kBelowPointer, 0});
  return true;
}

// The references are taken by value because the coroutine outlives the call; self is tested again
// after each wait, since the tooltip can be destroyed meanwhile.
Routine TooltipInstance::hoverRoutine(Ref<TooltipInstance> self, Ref<TooltipTrigger> trigger, vec2 at,
                                      uint64_t generation) {
  if (!self) co_return;
  // Set before the delay, while LastTrigger is set after it. If slot B is hovered while A still
  // waits, A wakes, finds B current, fails in followPointer and resets, and B's wait goes on.
  self->currentTrigger = trigger;
  if (!self->hover) {
    co_await seconds(kHoverDelay);
    if (!self) co_return;
    self->LastTrigger = trigger;
    self->hover = true;
  }
  while (self && self->followPointer(at)) co_await endOfFrame();
  TooltipInstance* t = self.get();
  if (!t) co_return;
  if (t->hoverGeneration_ == generation) {
    // This routine is ending: it must not stop itself.
    t->hoverOwner_ = nullptr;
    t->hoverRoutine_ = {};
    t->StopHover();
  } else {
    t->resetHover();  // a later hover waits out its delay and is left running
  }
}

void TooltipInstance::ShowTooltip(TooltipTrigger*, vec3 pos) {
  // The hover form needs LastTrigger to be set already; the form with a type sets it itself.
  if (!LastTrigger || locked(world())) return;
  if (rect) rect->anchoredPosition = {pos.x, pos.y};
  object().setActive(true);
}

void TooltipInstance::ShowTooltip(TooltipTrigger* trigger, vec3 pos, const std::string& type) {
  if (!trigger) return;
  if (PanelsManager* pm = panelsManager.get()) {
    // Closing all panels first leaves the requested one as the only one open.
    pm->DisableAllPanels();
    pm->OpenPanelByName(type);
  }
  LastTrigger = trigger;
  if (rect) rect->anchoredPosition = {pos.x, pos.y};
  object().setActive(true);
}

void TooltipInstance::IsOpenChecker() {
  if (!triggerGone() && !locked(world())) return;
  // A hover still in its delay has hover false and no LastTrigger, so it lands here too; its
  // coroutine is kept and can still show the tooltip.
  if (hover) stopHoverRoutine();
  resetHover();
}

TooltipUsing* TooltipUsing::Instance(World& w) { return SingleInstance<TooltipUsing>::of(w); }

void TooltipUsing::onCreate() {
  TooltipInstance::onCreate();
  // Claimed at creation, so the window can be found before onStart hides it.
  SingleInstance<TooltipUsing>::claim(*this);
}

namespace {

CharacterInventory* playerInventory(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  return c ? c->getComponent<CharacterInventory>() : nullptr;
}

bool holds(const CharacterInventory* inv, const ItemStack& stack) {
  // Compares pointers, not contents: another stack of the same item does not match.
  return inv && stack && std::find(inv->Items.begin(), inv->Items.end(), stack) != inv->Items.end();
}

// The stack of the slot a window shows, when the player's character's inventory holds it.
ItemStack playerStack(const TooltipInstance& t, CharacterInventory*& inventory) {
  // Set even when the result is null; a stack in the result guarantees that the inventory is
  // there.
  inventory = playerInventory(t.world());
  TooltipTrigger* slot = t.LastTrigger.get();
  ItemStack stack = slot ? slot->stack() : nullptr;
  return holds(inventory, stack) ? stack : nullptr;
}

void closeWindow(TooltipInstance& t) {
  t.LastTrigger = nullptr;
  t.HideTooltip();
}

}  // namespace

void TooltipUsing::Use() {
  CharacterInventory* inv = nullptr;
  if (ItemStack s = playerStack(*this, inv)) {
    // An item with an ItemFPS goes into the hands; others are equipped by their stack.
    if (s->Item && s->Item->ItemFPS)
      inv->ToggleUseEquipped(s);
    else
      inv->EquipItemByCollector(s);
  }
  // Closes even when nothing was done, unlike a failed trade.
  closeWindow(*this);
}

void TooltipUsing::UnEquip() {
  CharacterInventory* inv = nullptr;
  if (ItemStack s = playerStack(*this, inv)) inv->UnequipItem(s);
  closeWindow(*this);
}

void TooltipUsing::Delete() {
  CharacterInventory* inv = nullptr;
  if (ItemStack s = playerStack(*this, inv)) inv->DropItemByCollector(s, s->Num);
  closeWindow(*this);
}

TooltipTrade* TooltipTrade::Instance(World& w) { return SingleInstance<TooltipTrade>::of(w); }

void TooltipTrade::onCreate() {
  TooltipInstance::onCreate();
  SingleInstance<TooltipTrade>::claim(*this);
}

CharacterInventory* TooltipTrade::openStorage(World& w) {
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  // Storage counts as open only while its panel is, so a trade after closing it fails.
  if (!hud || !hud->IsPanelOpened("InventoryTrade")) return nullptr;
  GUIIStockItemLoader* list = w.findObjectOfType<GUIIStockItemLoader>();
  return list ? list->currentInventory.get() : nullptr;
}

bool TooltipTrade::Trade() { return trade(true); }
bool TooltipTrade::TradeOne() { return trade(false); }

bool TooltipTrade::trade(bool whole) {
  CharacterInventory* storage = openStorage(world());
  CharacterInventory* player = playerInventory(world());
  TooltipTrigger* slot = LastTrigger.get();
  ItemStack stack = slot ? slot->stack() : nullptr;
  if (!storage || !player || !stack) return false;
  int num = whole ? stack->Num : 1;
  bool done = false;
  // Whoever holds the stack decides the direction. A stack held by neither side, such as one moved
  // since the click, leaves done false.
  if (holds(storage, stack))
    done = player->takeFrom(*storage, stack, num);
  else if (holds(player, stack))
    done = player->storeInto(*storage, stack, num);
  // A failed trade keeps the window open for another try.
  if (done) closeWindow(*this);
  return done;
}

}  // namespace valkor
