// The loot and inventory views: the ground grid and its marker, the item slots and their weak
// hold on stacks, the ingredient view, the ammunition line of equipped slots, drag and drop between
// attachment points (on every copy), the hover tooltip, the action and trade tooltips' buttons and
// the trades with a storage object.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/ui_rect.h"
#include "game/character/human_character.h"
#include "game/character/mouse_lock.h"
#include "game/core/single_instance.h"
#include "game/core/valkor.h"
#include "game/hud/drag_icon_handdle.h"
#include "game/hud/drag_rect.h"
#include "game/hud/gui_i_stock_item_loader.h"
#include "game/hud/toggle_equipped.h"
#include "game/hud/gui_item_collector.h"
#include "game/hud/gui_item_data_need.h"
#include "game/hud/gui_item_equipped.h"
#include "game/hud/gui_item_loader.h"
#include "game/hud/loot_views_state.h"
#include "game/hud/show_item_in_ground.h"
#include "game/hud/tooltip_details.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/hud/tooltip_trigger.h"
#include "game/items/item_sticker.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_connector.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/world/item_stocker.h"
#include "net/network_manager.h"
#include "support/item_fixture.h"

namespace valkor {
namespace {

constexpr int kPointer = 30;

// The middle of two opposite corners, in the screen coordinates the pointer uses, so the result
// can be passed straight to the input. The component's object must carry a RectTransform.
vec2 centreOf(const Component& c) {
  const auto* r = c.getComponent<RectTransform>();
  auto k = r->screenCorners();
  return {(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
}

// Finds a view by its attachment point and not by what it shows, so the result stays the same view
// when the gear changes. Null when no view has the index.
GUIItemEquipped* equippedView(World& w, int index) {
  for (GUIItemEquipped* e : w.findObjectsOfType<GUIItemEquipped>(true))
    if (e->Index == index) return e;
  return nullptr;
}

// A drag of the pointer in `w` from one place to another over a few frames; `step` runs a frame.
template <class Step>
void dragPointer(World& w, vec2 from, vec2 to, Step step) {
  // Press, halfway, destination and release each get a frame of their own, so the views see a drag
  // under way before it ends. From (100, 100) to (60, 75) the halfway point is (80, 87.5). `step`
  // must run frames of `w`, and on a joined client it runs the host's too.
  Input& in = Input::of(w);
  in.setPointerPosition(from);
  in.touchBegin(kPointer, from);
  step();
  vec2 mid = from + (to - from) * 0.5f;
  in.setPointerPosition(mid);
  in.touchMove(kPointer, mid);
  step();
  in.setPointerPosition(to);
  in.touchMove(kPointer, to);
  step();
  in.touchEnd(kPointer);
  step();
}

// Walks up the parents to the root. An object counts as within itself.
bool within(const SceneObject& o, const SceneObject& ancestor) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p == &ancestor) return true;
  return false;
}

struct Loot : test::ItemMatch {
  Loot() { stepFrames(5); }
  PlayerHUDCanvas& hud() { return *Valkor::of(world()).Hud; }
  ShowItemInGround& ground() { return *world().findObjectOfType<ShowItemInGround>(true); }
  GUIItemEquipped* equipped(int index) { return equippedView(world(), index); }
  // Looks through the points 1 to 8 and returns the first view whose current stack has the key, or
  // null. Call it again after the gear changes, since a view found earlier may show another item
  // by then.
  GUIItemEquipped* equippedWith(const std::string& key) {
    for (int i = 1; i <= 8; ++i)
      if (GUIItemEquipped* e = equipped(i); e && e->current() && e->current()->Item->key == key) return e;
    return nullptr;
  }
  void openInventory() {
    hud().OpenPanelByName("Inventory");
    stepFrames(2);
  }
  // The stack is given its definition's own NumTag, and the inventory decides where it goes: a
  // weapon given this way ends up in the hands, as the tests below rely on.
  void give(const std::string& key, int num = 1) {
    ItemData* d = item(key);
    inventory()->AddItemByItemData(d, num, d->NumTag.get(), -1);
  }
  Input& in() { return Input::of(world()); }
  void hover(vec2 at) { in().setPointerPosition(at); }
  TooltipDetails& tooltip() { return *TooltipDetails::Instance(world()); }
  // The header text is read only while the window shows, so a text left from an earlier hover
  // cannot pass for a visible tooltip.
  std::string tooltipHeader() { return tooltip().showing() ? tooltip().Header->text() : "(hidden)"; }
  // The HUD sets the pointer lock from its controls every frame; without its canvas it leaves the
  // lock to the test.
  void lockPointerByHand(bool locked) {
    hud().Canvas = nullptr;
    MouseLock::of(world()).setLocked(locked);
  }
  // A click on the button `label` of the sub-panel the window shows.
  bool press(const TooltipInstance& window, const std::string& label) {
    // Several windows can have a button of the same name, so the button must also lie under this
    // window. Down and up both happen before the single frame. False means that the window offers
    // no such button, which the trade test uses as a result of its own.
    for (Button* b : world().findObjectsOfType<Button>())
      if (b->object().name == label && within(b->object(), window.object())) {
        vec2 at = centreOf(*b);
        hover(at);
        in().touchBegin(kPointer, at);
        in().touchEnd(kPointer);
        stepFrames(1);
        return true;
      }
    return false;
  }
  // In grid order, with slots whose stack is gone left out, so a test can compare contents and
  // order at once.
  std::vector<std::string> names(const ItemGrid& g) {
    std::vector<std::string> out;
    for (auto& s : g.slots)
      if (s && s->stack()) out.push_back(s->Name->text() + " x" + s->Num->text());
    return out;
  }
};

TEST(GroundLoot, TheGridGrowsByRowsOfFiveAndSkipsStacksWithoutAnItemOrACount) {
  Loot m;
  WorldScope s(m.world());
  ShowItemInGround& g = m.ground();
  // The size of the slot template sets the grid's step: each cell takes its width or height plus a
  // gap of 3.
  float h = g.Item->getComponent<RectTransform>()->size().y;
  float w = g.Item->getComponent<RectTransform>()->size().x;
  ItemData* ak = m.item("ak");
  // Built directly, with no inventory or world item behind it, so invalid indices and counts can
  // be put in.
  auto stack = [&](int index, int num) {
    auto c = std::make_shared<ItemCollector>();
    c->Item = ak;
    c->ItemIndex = index;
    c->Num = num;
    return c;
  };
  // The height is stacks / 5 + 1 rows in whole numbers: 11 gives 3 and 4 gives 1. A full row still
  // adds one, so 5 gives 2.
  struct Case {
    int stacks;
    int rows;  // the canvas height in rows of (h + 3)
  } cases[] = {{11, 3}, {5, 2}, {4, 1}, {1, 1}};
  for (const Case& c : cases) {
    g.getitems.clear();
    // The three entries that get no slot come first, so a skipped entry that still used up a cell
    // would shift the positions checked below.
    g.getitems.push_back(stack(-1, 3));         // no definition index: no slot
    g.getitems.push_back(stack(ak->ItemIndex, 0));  // no count: no slot
    g.getitems.push_back(nullptr);
    for (int i = 0; i < c.stacks; ++i) g.getitems.push_back(stack(ak->ItemIndex, i + 1));
    // Called directly to rebuild the grid from the list above, with no frame in between that could
    // gather the surroundings again.
    g.switchedOn();
    ASSERT_EQ(g.grid().slots.size(), static_cast<size_t>(c.stacks)) << c.stacks;
    EXPECT_FLOAT_EQ(g.Canvas->sizeDelta.y, static_cast<float>(c.rows) * (h + 3)) << c.stacks << " stacks";
    // 11 stacks leave two full rows and one item over: 11 / 5 is 2 and 11 % 5 is 1.
    EXPECT_EQ(g.numRaw, c.stacks / 5);
    EXPECT_EQ(g.numItem, c.stacks % 5);
    if (c.stacks > 5) {
      const RectTransform* sixth = g.grid().slots[5]->getComponent<RectTransform>();
      EXPECT_FLOAT_EQ(sixth->anchoredPosition.x, 3) << "the second row starts again at the left";
      EXPECT_FLOAT_EQ(sixth->anchoredPosition.y, -(3 + (h + 3)));
      const RectTransform* second = g.grid().slots[1]->getComponent<RectTransform>();
      EXPECT_FLOAT_EQ(second->anchoredPosition.x, 3 + w + 3);
    }
    EXPECT_EQ(g.grid().slots.front()->Type, "Ground");
  }
}

TEST(GroundLoot, TheMarkerAndTheGridFollowWhatLiesWithinTwoUnitsWhileTheInventoryIsOpen) {
  Loot m;
  WorldScope s(m.world());
  ShowItemInGround& g = m.ground();
  m.stepFrames(2);
  EXPECT_FALSE(g.itemInGroundUI->activeSelf()) << "nothing around";
  vec3 here = m.player()->transform().position();
  GameNetwork& net = *Valkor::of(m.world()).gameNetwork;
  // The ammunition is requested first but lies 1.5 away, the bandage only 0.5. The order bandage,
  // ammo below therefore comes from the distance and not from the order of spawning.
  net.RequestSpawnItem(m.item("ammo"), -1, 30, here + vec3{1.5f, 0, 0}, quat::identity());
  net.RequestSpawnItem(m.item("bandage"), -1, 4, here + vec3{0, 0, 0.5f}, quat::identity());
  net.RequestSpawnItem(m.item("ak"), 30, 1, here + vec3{5, 0, 0}, quat::identity());  // too far
  m.stepFrames(3);
  EXPECT_TRUE(g.itemInGroundUI->activeSelf());
  EXPECT_TRUE(m.names(g.grid()).empty()) << "the grid waits for the inventory panel";

  m.openInventory();
  EXPECT_EQ(m.names(g.grid()), (std::vector<std::string>{"bandage x4", "ammo x30"})) << "nearest first";
  // Takes the bandage, the nearer of the two, and leaves the ammunition as the only entry.
  ASSERT_TRUE(m.inventory()->pickupNearest());
  m.stepFrames(3);
  EXPECT_EQ(m.names(g.grid()), (std::vector<std::string>{"ammo x30"})) << "a world item gone leaves the grid";

  m.hud().ClosePanelByName("Inventory");
  m.stepFrames(2);
  EXPECT_FALSE(g.gridOn());
  EXPECT_TRUE(g.grid().slots.empty());
  // With the panel closed the list is not empty but holds a single null entry, so code that walks
  // it has to check each stack before use.
  ASSERT_EQ(g.getitems.size(), 1u);
  EXPECT_EQ(g.getitems.front(), nullptr);
  EXPECT_TRUE(g.itemInGroundUI->activeSelf()) << "the marker does not need the panel";
}

TEST(ItemSlots, ASlotLetsGoOfAStackTheInventoryRemovedAndDrawsNothing) {
  Loot m;
  WorldScope s(m.world());
  m.give("bandage", 5);
  m.openInventory();
  // More than one list can exist; the one that follows the player is the list whose inventory is
  // changed below.
  GUIItemLoader* list = nullptr;
  for (GUIItemLoader* l : m.world().findObjectsOfType<GUIItemLoader>())
    if (l->followsPlayer) list = l;
  ASSERT_NE(list, nullptr);
  GUIItemCollector* slot = nullptr;
  for (auto& sl : list->grid().slots)
    if (sl->stack() && sl->stack()->Item->key == "bandage") slot = sl.get();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Num->text(), "5");
  EXPECT_TRUE(slot->Icon->enabled());
  EXPECT_EQ(slot->Icon->sprite, "icon.bandage");

  // Takes all 5, so the inventory drops the stack. The slot must report null at once, before any
  // frame has rebuilt the list.
  ASSERT_TRUE(m.inventory()->RemoveItem(m.item("bandage"), 5));
  EXPECT_EQ(slot->stack(), nullptr) << "the slot held the stack only weakly";
  // Called by hand to draw the slot in the state between the removal and the list's next rebuild:
  // its picture and both texts must switch off rather than read a stack that is gone.
  slot->refresh();
  EXPECT_FALSE(slot->Icon->enabled());
  EXPECT_FALSE(slot->Num->enabled());
  EXPECT_FALSE(slot->Name->enabled());
  m.stepFrames(2);
  EXPECT_TRUE(m.names(list->grid()).empty() || m.names(list->grid()) == std::vector<std::string>{"fists x1"});
}

TEST(ItemSlots, AnIngredientIsReadyOnlyOnceTheInventoryHoldsWhatItNeeds) {
  Loot m;
  WorldScope s(m.world());
  SceneObject* o = m.world().createObject("Need");
  auto* need = o->addComponent<GUIItemDataNeed>();
  need->Num = m.world().createObject("Num", o)->addComponent<Text>();
  need->Item = m.item("bandage");
  need->Inventory = m.inventory();
  need->Need = 3;
  // 2 is one short, 3 is exactly enough and 4 is more than enough, so the limit itself counts as
  // ready.
  struct Case {
    int held;
    const char* text;
    Color colour;
  } cases[] = {{0, "X 3", need->NotReady}, {2, "X 3", need->NotReady}, {3, "X 3 Ready", need->Ready}, {4, "X 3 Ready", need->Ready}};
  int held = 0;
  for (const Case& c : cases) {
    // Only the difference is added, since the inventory keeps what earlier cases gave: the steps
    // add 2, then 1, then 1.
    if (c.held > held) m.give("bandage", c.held - held);
    held = c.held;
    m.stepFrames(1);
    EXPECT_EQ(need->Num->text(), c.text) << c.held;
    EXPECT_EQ(need->Num->color, c.colour) << c.held;
  }
  EXPECT_EQ(need->NotReady, (Color{1, 0, 0, 1}));
  EXPECT_EQ(need->Ready, (Color{0, 1, 0, 1}));
}

TEST(EquippedSlots, TheAmmunitionLineIsTheHeldWeaponsOnlyWhenTheItemMatches) {
  Loot m;
  WorldScope s(m.world());
  m.openInventory();
  m.give("ak");  // straight into the hands
  // Looked up anew at each use, because giving the pistol changes what is in the hands.
  auto held = [&] { return m.inventory()->FPSEquipment->as<FPSWeaponEquipment>(); };
  ASSERT_NE(held(), nullptr);
  held()->Info = "30 / 0";
  m.stepFrames(3);
  GUIItemEquipped* ak = m.equippedWith("ak");
  ASSERT_NE(ak, nullptr);
  // Read back after the frames, since the weapon may write its own line over the text set above.
  // The comparison is then between what the weapon says and what the slot shows.
  std::string akLine = held()->Info;
  EXPECT_EQ(ak->GUIItem->AmmoNum->text(), akLine);
  EXPECT_TRUE(ak->GUIItem->AmmoNum->enabled());

  m.give("pistol");  // now the pistol is in the hands
  ASSERT_EQ(held()->ItemID, m.item("pistol")->ItemID);
  held()->Info = "15 / 0";
  m.stepFrames(3);
  GUIItemEquipped* pistol = m.equippedWith("pistol");
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->GUIItem->AmmoNum->text(), held()->Info);
  // Only the slot whose item matches the held weapon is updated. Without that match the rifle's
  // slot would take over the pistol's line.
  EXPECT_EQ(ak->GUIItem->AmmoNum->text(), akLine) << "the rifle keeps the last line it showed";
  EXPECT_NE(akLine, held()->Info);
  GUIItemEquipped* head = m.equipped(6);
  EXPECT_FALSE(head->GUIItem->AmmoNum->enabled()) << "an empty slot shows no line";
}

TEST(EquippedSlots, LockingThePointerHidesTheDragIconAtOnce) {
  Loot m;
  WorldScope s(m.world());
  m.give("ak");
  m.openInventory();
  GUIItemEquipped* ak = m.equippedWith("ak");
  ASSERT_NE(ak, nullptr);
  DragIconHanddle* icon = SingleInstance<DragIconHanddle>::of(m.world());
  ASSERT_NE(icon, nullptr);
  vec2 at = centreOf(*ak);
  // The press and the move are sent in separate frames, and the button stays down until the end of
  // the test, so the lock arrives in the middle of a drag.
  m.in().touchBegin(kPointer, at);
  m.stepFrames(1);
  m.in().touchMove(kPointer, at + vec2{30, -10});
  m.stepFrames(1);
  ASSERT_TRUE(icon->object().activeSelf()) << "the drag shows the icon";
  EXPECT_EQ(icon->Owner.get(), &ak->object());
  EXPECT_EQ(icon->getComponent<Image>()->sprite, "icon.ak");
  const auto* r = icon->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(r->anchoredPosition.x, at.x + 30) << "it follows the pointer";
  // The drag has not been released yet, so only the lock can be what hides the icon within the
  // next frame.
  m.lockPointerByHand(true);
  m.stepFrames(1);
  EXPECT_FALSE(icon->object().activeSelf());
  m.in().touchEnd(kPointer);
  m.stepFrames(1);
}

TEST(Tooltips, TheDetailsShowAfterAFifthOfASecondOfHoverAndNotWhenThePointerLeavesSooner) {
  Loot m;
  WorldScope s(m.world());
  m.give("ak");
  m.give("pistol");
  m.openInventory();
  GUIItemEquipped* ak = m.equippedWith("ak");
  GUIItemEquipped* pistol = m.equippedWith("pistol");
  ASSERT_TRUE(ak && pistol);
  // A place near the corner, away from the slots, where the pointer hovers over nothing.
  vec2 off{5, 5};

  m.hover(centreOf(*ak));
  m.stepFrames(6);  // 0.1 s
  EXPECT_EQ(m.tooltipHeader(), "(hidden)");
  m.hover(off);
  m.stepFrames(30);
  EXPECT_EQ(m.tooltipHeader(), "(hidden)") << "left before 0.2 s: no tooltip";

  m.hover(centreOf(*ak));
  // 14 frames are about 0.23 s, just past the delay of 0.2 s. The count starts again with this
  // hover; the 0.1 s of the first one is not carried over.
  m.stepFrames(14);
  EXPECT_EQ(m.tooltipHeader(), "ak");
  const RectTransform* r = m.tooltip().rect.get();
  // The window sits 18 units below the pointer.
  EXPECT_FLOAT_EQ(r->anchoredPosition.y, centreOf(*ak).y - 18);

  // Onto the next slot: the first hover ends, the next shows 0.2 s after the pointer came onto it.
  m.hover(centreOf(*pistol));
  m.stepFrames(1);
  EXPECT_EQ(m.tooltipHeader(), "(hidden)");
  // With the frame before it this makes 7 frames on the pistol, about 0.12 s. The 8 that follow
  // bring it to 15, or 0.25 s, so the tooltip appears between the two checks.
  m.stepFrames(6);
  EXPECT_EQ(m.tooltipHeader(), "(hidden)");
  // Nothing is remembered while the delay runs; the trigger is set again once the pistol's tooltip
  // shows.
  EXPECT_EQ(m.tooltip().LastTrigger, nullptr);
  m.stepFrames(8);
  EXPECT_EQ(m.tooltipHeader(), "pistol");
  EXPECT_EQ(m.tooltip().LastTrigger.get(), pistol->getComponent<TooltipTrigger>());

  // The pointer locks: hidden within one frame.
  m.lockPointerByHand(true);
  m.stepFrames(1);
  EXPECT_EQ(m.tooltipHeader(), "(hidden)");
  EXPECT_FALSE(m.tooltip().hover);
}

TEST(Tooltips, NearTheRightEdgeTheWindowOpensToTheLeft) {
  // On a screen 1920 wide, a window of 300 fits to the right only up to x = 1620. At 1619 the
  // pivot's x is 0 and the window opens to the right of the pointer; at 1621 it is 1 and the
  // window opens to the left. The two close cases pin the limit from both sides.
  struct Case {
    float x;
    vec2 pivot;
  } cases[] = {{1900, {1, 1}}, {1500, {0, 1}}, {1621, {1, 1}}, {1619, {0, 1}}};
  for (const Case& c : cases) {
    // A new match for each case, so no hover, tooltip or moved slot carries over.
    Loot m;
    WorldScope s(m.world());
    canvasScreen(m.world()).width = 1920;
    m.give("ak");
    m.openInventory();
    GUIItemEquipped* ak = m.equippedWith("ak");
    ASSERT_NE(ak, nullptr);
    ak->getComponent<RectTransform>()->anchoredPosition.x = c.x - 32;
    // The expected pivots depend on this width, so a change in the content stops the case here
    // with a clear cause.
    ASSERT_FLOAT_EQ(m.tooltip().rect->size().x, 300);
    m.hover({c.x, centreOf(*ak).y});
    m.stepFrames(15);
    ASSERT_EQ(m.tooltipHeader(), "ak") << c.x;
    EXPECT_EQ(m.tooltip().rect->pivot, c.pivot) << c.x;
    EXPECT_FLOAT_EQ(m.tooltip().rect->anchoredPosition.x, c.x);
  }
}


TEST(ItemSlots, TheTradeListShowsTheStorageInventoryOfItsTypeAndTakesItsDropAreaFromItsObject) {
  Loot m;
  WorldScope s(m.world());
  // A bot's inventory serves as the storage, since the panel takes any inventory with a type name.
  CharacterInventory* stock = m.addBot({30, 0, 30}, "Stock");
  stock->AddItemByItemData(m.item("bandage"), 3, -1, -1);
  stock->AddItemByItemData(m.item("ammo"), 60, -1, -1);
  m.stepFrames(2);
  m.hud().OpenSecondInventory(*stock, "Stock");
  m.stepFrames(2);
  auto* list = m.world().findObjectOfType<GUIIStockItemLoader>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dropArea.get(), list->getComponent<DropStockArea>());
  EXPECT_EQ(list->Type, "Stock");
  std::vector<std::string> shown = m.names(list->grid());
  // Searched for rather than compared as a whole list, so other stacks the bot may carry do not
  // matter.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "bandage x3"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "ammo x60"), shown.end());
  EXPECT_EQ(list->grid().slots.front()->Type, "Stock");
  stock->RemoveItem(m.item("bandage"), 3);
  m.stepFrames(1);
  shown = m.names(list->grid());
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "bandage x3"), shown.end()) << "the list follows its inventory";
  m.hud().OpenSecondInventory(*stock, "Stock");
  EXPECT_FALSE(m.hud().IsPanelOpened("InventoryTrade"));
}

TEST(EquippedSlots, TheKeyAndTheButtonTakeTheSlotsItemIntoTheHandsAndTheInventoryPanelStaysAsItWas) {
  Loot m;
  WorldScope s(m.world());
  m.give("ak");
  m.give("pistol");  // in the hands now
  m.stepFrames(2);
  // Gives the held item's ItemID, not its key, so it is compared with ItemID throughout. Empty
  // when nothing is in the hands.
  auto heldKey = [&] {
    FPSItemEquipment* h = m.inventory()->FPSEquipment.get();
    return h ? h->ItemID : std::string();
  };
  ASSERT_EQ(heldKey(), m.item("pistol")->ItemID);
  GUIItemEquipped* ak = m.equippedWith("ak");
  ASSERT_NE(ak, nullptr);
  auto* toggle = ak->getComponent<ToggleEquipped>();
  // The button's handler toggles the inventory panel twice, so the panel must end as it began. It
  // is tried once with the panel closed and once with it open, since a single toggle would show in
  // both.
  toggle->EquippedWeaponBtn();
  EXPECT_EQ(heldKey(), m.item("ak")->ItemID);
  EXPECT_FALSE(m.hud().IsPanelOpened("Inventory")) << "toggled twice: still closed";
  m.openInventory();
  m.equippedWith("pistol")->getComponent<ToggleEquipped>()->EquippedWeaponBtn();
  EXPECT_EQ(heldKey(), m.item("pistol")->ItemID);
  EXPECT_TRUE(m.hud().IsPanelOpened("Inventory")) << "toggled twice: still open";
  // Bound to a key here, so the test does not depend on the content's binding. The key is held for
  // exactly one frame and released before the check.
  toggle->Key = Key::LeftShift;
  m.in().setKey(Key::LeftShift, true);
  m.stepFrames(1);
  m.in().setKey(Key::LeftShift, false);
  EXPECT_EQ(heldKey(), m.item("ak")->ItemID);
  toggle->EquippedWeapon(7);
  EXPECT_EQ(heldKey(), m.item("ak")->ItemID) << "taking into the hands again never puts away";
}

TEST(Tooltips, AClickOpensTheActionTooltipOnTheSlotsListAndEndsTheHover) {
  Loot m;
  WorldScope s(m.world());
  m.give("ak");
  m.openInventory();
  GUIItemEquipped* ak = m.equippedWith("ak");
  ASSERT_NE(ak, nullptr);
  vec2 at = centreOf(*ak);
  m.hover(at);
  m.stepFrames(15);
  ASSERT_EQ(m.tooltipHeader(), "ak");
  m.in().touchBegin(kPointer, at);
  m.in().touchEnd(kPointer);
  m.stepFrames(1);
  TooltipUsing* action = TooltipUsing::Instance(m.world());
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->showing());
  auto* trigger = ak->getComponent<TooltipTrigger>();
  EXPECT_EQ(action->LastTrigger.get(), trigger);
  // The trigger stores the click's place with the same offset of 18 downwards, and the window is
  // put there.
  EXPECT_EQ(trigger->pointerPosition, (vec3{at.x, at.y - 18, 0}));
  EXPECT_FLOAT_EQ(action->rect->anchoredPosition.y, at.y - 18);
  EXPECT_EQ(m.tooltipHeader(), "(hidden)");
  // Its slot goes away: the manager hides it.
  m.hud().ClosePanelByName("Inventory");
  m.stepFrames(2);
  EXPECT_FALSE(action->showing());
}

TEST(InventoryWindow, TheTitleDragsTheWindowKeepingTheGrabPoint) {
  Loot m;
  WorldScope s(m.world());
  m.openInventory();
  auto* drag = m.world().findObjectOfType<DragRect>();
  ASSERT_NE(drag, nullptr);
  vec2 start = drag->Rect->anchoredPosition;
  vec2 grab = centreOf(*drag);
  // The grab is at the centre of the title, not at the window's own anchor. The window must move
  // by exactly (-40, -25); jumping to the pointer would give another position.
  dragPointer(m.world(), grab, grab + vec2{-40, -25}, [&] { m.stepFrames(1); });
  EXPECT_EQ(drag->Rect->anchoredPosition, (start + vec2{-40, -25}));
}

// A joined client's own player, as in the item tests of the network.
struct TwoPeers {
  // The host is declared before the client because the client is built from it: members are
  // constructed in this order and destroyed in the reverse, so the host outlives its client.
  test::ItemMatch host;
  test::JoinedClient client{host, test::itemContent()};
  std::vector<std::string> clientLines;
  TwoPeers() {
    // Frames on both sides before and after the spawn request: first for the join to complete,
    // then for the character to reach both worlds.
    client.stepBoth(20);
    client.requestSpawn();
    client.stepBoth(20);
  }
  // The client's world holds copies of other players' characters too, so ownership picks the right
  // one. Null until the client's character has spawned.
  CharacterInventory* mineOnClient() {
    for (CharacterInventory* i : client.world().findObjectsOfType<CharacterInventory>())
      if (i->character && i->character->computeIsMine()) return i;
    return nullptr;
  }
  // Both peers know an object by the same netId, which is how a copy is matched with its original.
  // The argument must already be spawned, since its identity is read without a check.
  CharacterInventory* copyOnHost(const CharacterInventory* onClient) {
    uint32_t id = onClient->identity()->netId;
    for (CharacterInventory* i : host.world().findObjectsOfType<CharacterInventory>())
      if (i->identity() && i->identity()->netId == id) return i;
    return nullptr;
  }
  ItemStocker* copyOnClient(const ItemStocker* onHost) {
    SceneObject* o = NetworkManager::of(client.world()).spawnedObject(onHost->netId());
    return o ? o->getComponent<ItemStocker>() : nullptr;
  }
};

// A storage spawned by the server at `at`.
ItemStocker* spawnStocker(World& w, vec3 at) {
  // `w` must be the server's world, because spawning is what gives the object its netId and sends
  // it to the clients. The object has to be instantiated first.
  WorldScope s(w);
  SceneObject* o = w.instantiate(*w.findTemplate("ItemStocker"), at, quat::identity());
  EXPECT_TRUE(NetworkManager::of(w).spawn(o));
  return o->getComponent<ItemStocker>();
}

// The count of the first stack with this key, not a sum over several; 0 when there is none. The
// tests keep each item in one stack.
int countOf(const CharacterInventory& inv, const std::string& key) {
  for (const ItemStack& s : inv.Items)
    if (s && s->Item && s->Item->key == key) return s->Num;
  return 0;
}

// Returns the inventory's own stack and not a copy of its values, so a trade can name exactly that
// stack.
ItemStack stackOf(const CharacterInventory& inv, const std::string& key) {
  for (const ItemStack& s : inv.Items)
    if (s && s->Item && s->Item->key == key) return s;
  return nullptr;
}

TEST(EquippedSlots, ADragBetweenTwoRiflePointsSwapsThemOnEveryCopyAndAnyOtherDropChangesNothing) {
  TwoPeers p;
  CharacterInventory* mine = p.mineOnClient();
  ASSERT_NE(mine, nullptr);
  CharacterInventory* onHost = p.copyOnHost(mine);
  ASSERT_NE(onHost, nullptr);
  World& cw = p.client.world();
  ItemManager* items = Valkor::of(cw).itemManager.get();
  ASSERT_NE(items, nullptr);
  {
    // Both worlds live in one process, so each block enters the scope of the world it acts on
    // before calling into it.
    WorldScope s(cw);
    mine->AddItemByItemData(items->itemByKey("ak"), 1, 30, -1);
    mine->AddItemByItemData(items->itemByKey("m4"), 1, 30, -1);
    Valkor::of(cw).Hud->OpenPanelByName("Inventory");
  }
  p.client.stepBoth(10);
  GUIItemEquipped* first = equippedView(cw, 1);
  GUIItemEquipped* second = equippedView(cw, 2);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->current() && second->current());
  ASSERT_EQ(first->current()->Item->key, "ak");
  ASSERT_EQ(second->current()->Item->key, "m4");
  // The gear as text, taken before any drag. An unchanged text shows that a refused drop altered
  // nothing, and a changed one that the swap was recorded.
  std::string before = mine->GenStickerTextData();
  size_t stacks = mine->Items.size();
  auto step = [&] { p.client.stepBoth(1); };

  // Onto a point that takes no rifle, and onto nothing: the icon goes back, nothing changes.
  for (vec2 to : {centreOf(*equippedView(cw, 6)), vec2{5, 5}}) {
    WorldScope s(cw);
    dragPointer(cw, centreOf(*first), to, step);
    p.client.stepBoth(5);
    EXPECT_EQ(mine->GenStickerTextData(), before);
    EXPECT_EQ(first->current()->Item->key, "ak");
    EXPECT_FALSE(SingleInstance<DragIconHanddle>::of(cw)->object().activeSelf());
  }

  {
    WorldScope s(cw);
    // Runs with the inventory as the failed drops left it, which also shows that they left no
    // half-finished drag behind.
    dragPointer(cw, centreOf(*first), centreOf(*second), step);
  }
  p.client.stepBoth(10);
  EXPECT_EQ(first->current()->Item->key, "m4");
  EXPECT_EQ(second->current()->Item->key, "ak");
  // The views stay where they are and the stacks trade their EquipIndex: the m4 goes from 2 to 1
  // and the ak from 1 to 2.
  EXPECT_EQ(first->current()->EquipIndex, 1);
  EXPECT_EQ(second->current()->EquipIndex, 2);
  EXPECT_EQ(mine->Items.size(), stacks) << "a drag never drops or copies a stack";
  std::string after = mine->GenStickerTextData();
  EXPECT_NE(after, before);
  // Two separate things are checked on the host: that the text arrived, and that the host's own
  // stacks, written out again, give the same text.
  EXPECT_EQ(onHost->StickerTextData.get(), after);
  EXPECT_EQ(onHost->GenStickerTextData(), after) << "the host's copy shows the swapped gear";
  // The host's log would hold this line if the swap had been done by dropping the rifle and
  // picking it up again.
  EXPECT_EQ(p.host.count("drop \"" + mine->whoName() + "\" ak x1"), 0);
}

TEST(Trades, AJoinedPlayersTradesWithAStorageReachEveryCopyAndTheServerRefusesForgedOnes) {
  TwoPeers p;
  CharacterInventory* mine = p.mineOnClient();
  ASSERT_NE(mine, nullptr);
  CharacterInventory* mineOnHost = p.copyOnHost(mine);
  ASSERT_NE(mineOnHost, nullptr);
  // One unit from the player, within reach for the trades; later the storage is moved 20 away.
  ItemStocker* stock = spawnStocker(p.host.world(), mineOnHost->transform().position() + vec3{1, 0, 0});
  {
    WorldScope s(p.host.world());
    stock->inventory->AddItemByItemDataNoLimit(p.host.item("bandage"), 3, -1, -1);
  }
  p.client.stepBoth(10);
  ItemStocker* copy = p.copyOnClient(stock);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(countOf(*copy->inventory, "bandage"), 3) << "every copy shows the storage's stacks";
  World& cw = p.client.world();
  // The character's interaction reaches the storage on the server, which opens it on the device.
  {
    WorldScope s(p.host.world());
    // Uses the host's copy of the joined player, since this runs on the server; opening must then
    // happen on the client that owns the character.
    EXPECT_EQ(stock->object().sendMessage("Pickup", MessageArg(Ref<SceneObject>(&mineOnHost->object()))), 1);
  }
  p.client.stepBoth(5);
  EXPECT_TRUE(copy->opened());
  EXPECT_TRUE(Valkor::of(cw).Hud->IsPanelOpened("InventoryTrade"));
  EXPECT_FALSE(stock->opened()) << "opened on the owner's device only";
  ItemManager* items = Valkor::of(cw).itemManager.get();

  {
    WorldScope s(cw);
    // 2 of the 3 bandages, so the trade splits the stack: 2 with the player and 1 left in the
    // storage, on both copies.
    EXPECT_TRUE(mine->takeFrom(*copy->inventory, stackOf(*copy->inventory, "bandage"), 2));
    mine->AddItemByItemData(items->itemByKey("ammo"), 30, -1, -1);
  }
  p.client.stepBoth(10);
  EXPECT_EQ(countOf(*mine, "bandage"), 2);
  EXPECT_EQ(countOf(*stock->inventory, "bandage"), 1);
  EXPECT_EQ(countOf(*copy->inventory, "bandage"), 1);
  {
    WorldScope s(cw);
    // 10 of the 30 rounds go across, which leaves 20 with the player and puts 10 in the storage.
    EXPECT_TRUE(mine->storeInto(*copy->inventory, stackOf(*mine, "ammo"), 10));
  }
  p.client.stepBoth(10);
  EXPECT_EQ(countOf(*mine, "ammo"), 20);
  EXPECT_EQ(countOf(*stock->inventory, "ammo"), 10);
  EXPECT_EQ(countOf(*copy->inventory, "ammo"), 10);
  // Exactly one line for each trade: the server carried it out once, though several copies show
  // the result.
  EXPECT_EQ(p.host.count("trade \"" + mineOnHost->whoName() + "\" take bandage x2 from \"ItemStocker\""), 1);
  EXPECT_EQ(p.host.count("trade \"" + mineOnHost->whoName() + "\" store ammo x10 in \"ItemStocker\""), 1);

  // Another character's inventory is no storage, and nothing is taken from a storage out of reach.
  CharacterInventory* hostPlayer = p.host.inventory();
  {
    WorldScope s(p.host.world());
    hostPlayer->AddItemByItemData(p.host.item("helmet"), 1, -1, -1);
  }
  p.client.stepBoth(2);
  {
    WorldScope s(cw);
    // Sent as a command directly, so the client's own checks in takeFrom do not stop it and the
    // decision falls to the server, which must refuse a source that is no storage.
    mine->command(&CharacterInventory::CmdTakeItem, hostPlayer->netId(), p.host.item("helmet")->ItemID, -1, 1);
    // Refused on the client itself: the source is the player's own inventory, which is no storage
    // either.
    EXPECT_FALSE(mine->takeFrom(*mine, stackOf(*mine, "ammo"), 1));
  }
  p.client.stepBoth(10);
  EXPECT_EQ(countOf(*hostPlayer, "helmet"), 1);
  EXPECT_EQ(countOf(*mine, "helmet"), 0);
  {
    WorldScope s(p.host.world());
    // Moved on the server, where the reach is decided. The same command would be valid with the
    // storage beside the player, so the distance is the only reason for the refusal.
    stock->transform().setPosition(mineOnHost->transform().position() + vec3{20, 0, 0});
  }
  {
    WorldScope s(cw);
    mine->command(&CharacterInventory::CmdTakeItem, stock->netId(), p.host.item("ammo")->ItemID, -1, 10);
  }
  p.client.stepBoth(10);
  // Unchanged from the last accepted trade: 10 in the storage and 20 with the player.
  EXPECT_EQ(countOf(*stock->inventory, "ammo"), 10);
  EXPECT_EQ(countOf(*mine, "ammo"), 20);
}

TEST(Tooltips, WhileAStorageIsOpenAClickTradesAndWalkingAwayClosesIt) {
  Loot m;
  WorldScope s(m.world());
  m.give("ammo", 30);
  ItemStocker* stock = spawnStocker(m.world(), m.player()->transform().position() + vec3{1, 0, 0});
  stock->inventory->AddItemByItemDataNoLimit(m.item("bandage"), 3, -1, -1);
  m.stepFrames(2);
  ASSERT_TRUE(stock->Open());
  m.stepFrames(2);
  ASSERT_TRUE(m.hud().IsPanelOpened("InventoryTrade"));
  auto* list = m.world().findObjectOfType<GUIIStockItemLoader>();
  ASSERT_EQ(list->grid().slots.size(), 1u);
  // The pointer is placed on the slot first, then pressed and released within one frame, which
  // makes a click and not a drag.
  auto click = [&](const Component& slot) {
    vec2 at = centreOf(slot);
    m.hover(at);
    m.in().touchBegin(kPointer, at);
    m.in().touchEnd(kPointer);
    m.stepFrames(1);
  };
  click(*list->grid().slots[0]);
  TooltipTrade* trade = TooltipTrade::Instance(m.world());
  ASSERT_NE(trade, nullptr);
  EXPECT_TRUE(trade->showing());
  EXPECT_FALSE(TooltipUsing::Instance(m.world())->showing());
  nlohmann::json dump = lootViewsJson(m.world());
  EXPECT_EQ(dump["action"]["window"], "TooltipTrade") << dump.dump();
  EXPECT_EQ(dump["action"]["item"], "bandage") << dump.dump();
  EXPECT_EQ(dump["stock"][0]["num"], "3") << dump.dump();
  // The buttons depend on which list the clicked slot belongs to, so a false here is the expected
  // result.
  EXPECT_FALSE(m.press(*trade, "Store")) << "the storage's list offers taking, not storing";
  ASSERT_TRUE(m.press(*trade, "Take"));
  m.stepFrames(2);
  EXPECT_FALSE(trade->showing());
  EXPECT_EQ(countOf(*m.inventory(), "bandage"), 3);
  EXPECT_TRUE(stock->inventory->Items.empty());

  // The player's own list beside it: one of the ammunition goes into the storage.
  GUIItemLoader* own = nullptr;
  // Another list of the same type may sit in a closed panel; only one active in the hierarchy can
  // be clicked.
  for (GUIItemLoader* l : m.world().findObjectsOfType<GUIItemLoader>())
    if (l->Type == "Inventory" && l->object().activeInHierarchy()) own = l;
  ASSERT_NE(own, nullptr);
  GUIItemCollector* ammo = nullptr;
  for (auto& slot : own->grid().slots)
    if (slot && slot->stack() && slot->stack()->Item->key == "ammo") ammo = slot.get();
  ASSERT_NE(ammo, nullptr);
  click(*ammo);
  ASSERT_TRUE(trade->showing());
  ASSERT_TRUE(m.press(*trade, "StoreOne"));
  EXPECT_EQ(countOf(*m.inventory(), "ammo"), 29);
  EXPECT_EQ(countOf(*stock->inventory, "ammo"), 1);

  // 10 units away. The panel closes by itself within the next frames, and opening it again is
  // refused for as long as the player stays out of reach.
  m.player()->transform().setPosition(stock->transform().position() + vec3{10, 0, 0});
  m.stepFrames(2);
  EXPECT_FALSE(m.hud().IsPanelOpened("InventoryTrade")) << "out of reach: the trade panel closes";
  EXPECT_FALSE(stock->opened());
  EXPECT_FALSE(stock->Open());
}

TEST(Tooltips, TheActionButtonsUseUnequipAndDeleteTheShownStack) {
  Loot m;
  WorldScope s(m.world());
  m.give("ak");
  m.give("pistol");  // in the hands
  m.openInventory();
  GUIItemEquipped* ak = m.equippedWith("ak");
  ASSERT_NE(ak, nullptr);
  TooltipUsing* action = TooltipUsing::Instance(m.world());
  // Holds `ak` by reference, so it clicks whatever view the variable names at that moment; further
  // down that is the pistol's. The ASSERT inside ends only this lambda, and the test goes on after
  // a failure.
  auto clickAk = [&] {
    vec2 at = centreOf(*ak);
    m.hover(at);
    m.in().touchBegin(kPointer, at);
    m.in().touchEnd(kPointer);
    m.stepFrames(1);
    ASSERT_TRUE(action->showing());
  };
  auto held = [&] {
    FPSItemEquipment* h = m.inventory()->FPSEquipment.get();
    return h ? h->ItemID : std::string();
  };
  clickAk();
  ASSERT_TRUE(m.press(*action, "Use"));
  EXPECT_FALSE(action->showing());
  EXPECT_EQ(held(), m.item("ak")->ItemID);

  clickAk();
  // Taken before the press, so the same stack can be examined afterwards: its EquipIndex of -1
  // means that it is in no attachment point.
  ItemStack stack = stackOf(*m.inventory(), "ak");
  ASSERT_TRUE(m.press(*action, "UnEquip"));
  m.stepFrames(2);
  EXPECT_EQ(stack->EquipIndex, -1);
  EXPECT_NE(held(), m.item("ak")->ItemID);
  EXPECT_EQ(countOf(*m.inventory(), "ak"), 1) << "unequipped into the bag, not dropped";
  EXPECT_EQ(m.equippedWith("ak"), nullptr);

  // The variable now names the pistol's view, and the next click goes there.
  ak = m.equippedWith("pistol");
  ASSERT_NE(ak, nullptr);
  clickAk();
  ASSERT_TRUE(m.press(*action, "Delete"));
  m.stepFrames(2);
  EXPECT_EQ(countOf(*m.inventory(), "pistol"), 0);
  // The stack has left the inventory and lies in the world as one item, so Delete moves it and
  // does not destroy it.
  EXPECT_EQ(m.worldItems("pistol"), 1) << "deleted: dropped where the character stands";
}

}  // namespace
}  // namespace valkor
