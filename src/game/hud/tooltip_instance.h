#pragma once
// The base of every tooltip window: it follows the pointer while a slot is hovered, hides when
// its slot disappears or the pointer gets locked, and can switch between named sub-panels. The
// hover routine runs on the slot that started it (a hidden window runs no routines), so the
// window keeps who owns it in order to stop it.

#include <string>

#include "engine/engine.h"
#include "engine/pointer.h"
#include "engine/ui_rect.h"
#include "game/items/item_collector.h"

namespace valkor {

class CharacterInventory;
class PanelsManager;
class TooltipTrigger;

class TooltipInstance : public Component {
  VALKOR_COMPONENT(TooltipInstance, Component)

 public:
  static constexpr double kHoverDelay = 0.2;  // game seconds before a hover shows the window
  static constexpr float kBelowPointer = 18;  // pixels between the pointer and the window

  Ref<PanelsManager> panelsManager;
  Ref<TooltipTrigger> LastTrigger;
  Ref<RectTransform> rect;
  bool hover = false;
  Ref<TooltipTrigger> currentTrigger;

  // Ends the hover: a hover still waiting out its delay is stopped, so a pointer that leaves
  // within the delay shows nothing.
  virtual void StopHover();
  // Starts the hover routine on `trigger`.
  virtual void OnHover(const PointerEventData& eventData, TooltipTrigger* trigger);
  virtual void ShowTooltip(TooltipTrigger* trigger, vec3 pos);
  virtual void ShowTooltip(TooltipTrigger* trigger, vec3 pos, const std::string& type);
  void HideTooltip();
  // The manager's check of every frame: hidden while no slot shows (or its slot went away) or the
  // pointer is locked.
  void IsOpenChecker();
  bool showing() const { return object().activeSelf(); }

  void onCreate() override;
  void onStart() override;

 private:
  // One frame of a shown tooltip following the pointer; false once it is to hide.
  bool followPointer(vec2 at);
  static Routine hoverRoutine(Ref<TooltipInstance> self, Ref<TooltipTrigger> trigger, vec2 at, uint64_t generation);
  bool triggerGone() const;
  void stopHoverRoutine();
  void resetHover();
  Ref<Component> hoverOwner_;
  RoutineId hoverRoutine_;
  uint64_t hoverGeneration_ = 0;  // of the hover routine started last
};

// The action tooltip of a clicked slot (use, unequip, delete), one sub-panel per list type. The
// first one created is the instance the slots open.
class TooltipUsing : public TooltipInstance {
  VALKOR_COMPONENT(TooltipUsing, TooltipInstance)

 public:
  static TooltipUsing* Instance(World& w);

  // The buttons, on the stack of the slot the window shows (a stack of the player's character's
  // inventory; anything else is left alone), each closing the window:
  //   Use      a hand-held item goes into the hands, any other equipment onto its point;
  //   UnEquip  the stack comes off its point (and out of the hands) into the bag;
  //   Delete   the stack is dropped where the character stands, whole.
  void Use();
  void UnEquip();
  void Delete();

  void onCreate() override;
};

// The trade tooltip of a clicked slot while a storage is open: on a slot of the storage's list
// its button takes the stack, on a slot of the player's own list it stores it. The first one
// created is the instance the slots open.
class TooltipTrade : public TooltipInstance {
  VALKOR_COMPONENT(TooltipTrade, TooltipInstance)

 public:
  static TooltipTrade* Instance(World& w);
  // The storage the trade list shows, while the trade panel is open; else none.
  static CharacterInventory* openStorage(World& w);

  // Moves the whole stack (Trade) or one of it (TradeOne) to the other side; false, with the
  // window left as it is, when the trade is refused.
  bool Trade();
  bool TradeOne();

  void onCreate() override;

 private:
  bool trade(bool whole);
};

}  // namespace valkor
