/*
 * Keeps a character's stacks in Items and hangs their models on the equipment points in
 * itemStickers. The two are tied both ways, by a stack's EquipIndex and a point's itemCollector,
 * so equipping and removing must update both. A pickup starts on the server, which passes it to
 * the owner's copy to be added; a drop leaves the owner's Items first and is then spawned by the
 * server. Other copies learn only what the points show, from a text the owner sends to the server
 * and they turn back into models.
 */
#include "game/items/character_inventory.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/audio_source.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/items/item_data.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "game/items/item_text.h"
#include "game/items/world_item_index.h"
#include "game/netgame/game_network.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/world/item_backpack.h"

namespace valkor {

namespace {
bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
// Adds in 64 bits and clamps, since signed int overflow is undefined: 2147483647 + 5 stays
// 2147483647.
int saturatingAdd(int a, int b) {
  long long s = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// Only the setup is copied. Stacks, held models and the hand-out flag start from their defaults,
// so a copy shares no stack with its source.
CharacterInventory::CharacterInventory(const CharacterInventory& o)
    : NetComponent(o),
      character(o.character),
      itemStickers(o.itemStickers),
      Limited(o.Limited),
      LimitedSlot(o.LimitedSlot),
      FPSObject(o.FPSObject),
      StarterItems(o.StarterItems) {}

void CharacterInventory::describeNet(NetOps<CharacterInventory>& n) {
  n.sync(VALKOR_SYNCED(CharacterInventory, StickerTextData), 0);
  n.sync(VALKOR_SYNCED(CharacterInventory, UpdateCount), 1);
  CallPolicy sticker;
  sticker.stringCap = kStickerTextCap;
  n.command(VALKOR_CALL(CharacterInventory, CmdUpdateOtherInventory), sticker);
  n.command(VALKOR_CALL(CharacterInventory, CmdDropitem));
  n.command(VALKOR_CALL(CharacterInventory, CmdPickupNearest));
  n.targetRpc(VALKOR_CALL(CharacterInventory, TargetReciveItem));
  n.targetRpc(VALKOR_CALL(CharacterInventory, TargetReciveItemBackpack));
  n.command(VALKOR_CALL(CharacterInventory, CmdStoreItem));
  n.command(VALKOR_CALL(CharacterInventory, CmdTakeItem));
  n.targetRpc(VALKOR_CALL(CharacterInventory, TargetOpenStorage));
}

void CharacterInventory::describe(Ops<CharacterInventory>& ops) {
  ops.message("PickupItemCallback", &CharacterInventory::PickupItemCallback);
  ops.message("PickupItemBackpackCallback", &CharacterInventory::PickupItemBackpackCallback);
}

void CharacterInventory::onCreate() {
  if (!character) character = getComponent<CharacterSystem>();
}

ItemManager* CharacterInventory::manager() const { return Valkor::of(world()).itemManager.get(); }

std::string CharacterInventory::whoName() const {
  return character ? character->timelineName() : object().name;
}

// Without a character nobody controls this inventory, and the server counts as its owner.
bool CharacterInventory::ownerHere() const { return character ? character->controlledHere() : isServer(); }

// Runs fn on the client that owns this object. With no such connection the server calls it
// directly, so its own characters take the same path as remote ones; on a client without a
// connection nothing happens.
template <class... P, class... A>
void CharacterInventory::toOwner(void (CharacterInventory::*fn)(P...), A&&... args) {
  if (NetConnection* conn = connectionToClient())
    target(conn, fn, std::forward<A>(args)...);
  else if (isServer())
    (this->*fn)(std::forward<A>(args)...);
}

// ---- text forms ----

std::string CharacterInventory::GetItemDataText() const {
  // The place a stack is equipped on is not written, so a list read back by SetItemsFromText lands
  // in the bag, with its shortcuts kept.
  std::vector<ItemTextEntry> entries;
  for (const ItemStack& s : Items)
    if (s && s->Item) entries.push_back({s->Item->ItemID, s->Num, s->NumTag, s->Shortcut});
  return itemListText(entries);
}

void CharacterInventory::SetItemsFromText(const std::string& text) {
  bump();
  ItemManager* m = manager();
  if (!m) return;
  std::vector<ItemTextEntry> entries;
  if (!parseItemListText(text, entries)) return;
  // Emptying waits until the text has parsed, so an unreadable text leaves the present items in
  // place.
  removeAllItems();
  for (const ItemTextEntry& e : entries)
    if (ItemData* d = m->GetItemDataByID(e.id)) AddItemByItemDataNoLimit(d, e.num, e.numtag, e.shortcut);
}

void CharacterInventory::AddItemFromText(const std::string& text) {
  bump();
  ItemManager* m = manager();
  if (!m) return;
  std::vector<ItemTextEntry> entries;
  if (!parseItemListText(text, entries)) return;
  // The shortcuts in the text are replaced by -1, so added items do not claim keys that are
  // already in use here.
  for (const ItemTextEntry& e : entries)
    if (ItemData* d = m->GetItemDataByID(e.id)) AddItemByItemDataNoLimit(d, e.num, e.numtag, -1);
}

// Writes one entry per point, null points included, because the reader finds a point by its
// position in the text. With item 12 on the first point, an empty second and a hidden third, the
// text is "12,-1,-1,".
std::string CharacterInventory::GenStickerTextData() const {
  std::string out;
  for (const Ref<ItemSticker>& p : itemStickers) {
    const ItemSticker* s = p.get();
    if (s && !s->IsEmpty() && s->IsVisible)
      out += std::to_string(s->ItemIndex);
    else
      out += "-1";
    out += ',';
  }
  return out;
}

void CharacterInventory::UpdateInventoryToAll() {
  // From here on onFrame sends this copy's state and no longer applies the synced text to it.
  IsReady = true;
  command(&CharacterInventory::CmdUpdateOtherInventory, GenStickerTextData());
}

void CharacterInventory::CmdUpdateOtherInventory(std::string text) { StickerTextData = text; }

void CharacterInventory::OnInventoryChanged(std::string text) {
  // The copy that controls the character holds the state the text was made from; applying it
  // there again would take the held first-person model off its point.
  if (ownerHere()) return;
  if (text.empty()) return;
  IsReady = true;
  applyStickerEntries(text);
}

// Reads "3,-1,7," as item 3 on point 0, point 1 cleared and item 7 on point 2. Empty entries still
// count as a position, and entries past the last point are ignored. The points get a model and an
// index but no stack, as the stacks are not part of the text.
void CharacterInventory::applyStickerEntries(const std::string& text) {
  ItemManager* m = manager();
  if (!m) return;
  size_t i = 0, start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    std::string_view entry(text.data() + start, (comma == std::string::npos ? text.size() : comma) - start);
    if (!entry.empty() && i < itemStickers.size()) {
      // The smallest int marks an entry that is not a number; such a point is left untouched,
      // unlike -1, which clears it.
      int v = parseIntOr(entry, std::numeric_limits<int>::min());
      ItemSticker* point = itemStickers[i].get();
      if (point && v != std::numeric_limits<int>::min()) {
        ItemData* d = m->GetItem(v);
        if (d && d->ItemEquip) {
          AttachSticker(point, d->ItemEquip.get());
          point->ItemIndex = v;
        } else if (v == -1) {
          clearPoint(point);
        }
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
    ++i;
  }
}

// ---- adding, counting, removing ----

ItemStack CharacterInventory::findStack(const std::string& itemId) const {
  for (const ItemStack& s : Items)
    if (s && s->Item && s->Item->ItemID == itemId) return s;
  return nullptr;
}

int CharacterInventory::countStacksWithItem() const {
  return static_cast<int>(std::count_if(Items.begin(), Items.end(), [](const ItemStack& s) { return s && s->Item; }));
}

// The one place where stacks are made. Returns the stack that took the items, or null when
// refused; `limited` turns on both the slot limit and automatic equipping, so lists restored from
// text skip both.
ItemStack CharacterInventory::addStack(ItemData* item, int num, int numtag, int shortcut, bool limited) {
  bump();
  ItemManager* m = manager();
  if (!m || !item || num < 1) return nullptr;
  ItemData* def = m->CloneItemData(item);
  if (!def) return nullptr;
  // A stackable item already held joins its stack before the limit is looked at, so it fits into a
  // full bag. The stack keeps its own NumTag and Shortcut.
  if (def->Stack)
    if (ItemStack s = findStack(def->ItemID)) {
      s->Num = saturatingAdd(s->Num, num);
      return s;
    }
  // With LimitedSlot 20 and 20 stacks held, a new stack is refused; equipped stacks count too,
  // because they stay in Items.
  if (limited && Limited && countStacksWithItem() >= LimitedSlot) return nullptr;
  auto s = std::make_shared<ItemCollector>();
  s->Item = def;
  s->ItemIndex = m->GetIndexByID(def->ItemID);
  s->NumTag = numtag;
  s->Shortcut = shortcut;
  // An item that does not stack gets a count of 1, whatever num says.
  s->Num = def->Stack ? num : 1;
  s->Active = true;
  s->InventoryIndex = static_cast<int>(Items.size());
  Items.push_back(s);
  if (limited)
    if (ItemEquipment* eq = def->ItemEquip.get(); eq && eq->AutoEquip) EquipItemByCollector(s);
  return s;
}

ItemStack CharacterInventory::AddItemByItemDataNoLimit(ItemData* item, int num, int numtag, int shortcut) {
  return addStack(item, num, numtag, shortcut, false);
}

ItemStack CharacterInventory::AddItemByItemData(ItemData* item, int num, int numtag, int shortcut) {
  return addStack(item, num, numtag, shortcut, true);
}

// Must follow the same rules as addStack: TargetReciveItem relies on this answer before it drops
// anything to make room.
bool CharacterInventory::AddItemTest(ItemData* item, int num) const {
  ItemManager* m = manager();
  if (!m || num < 1) return false;
  ItemData* def = m->CloneItemData(item);
  if (!def) return false;
  if (def->Stack && findStack(def->ItemID)) return true;
  return !(Limited && countStacksWithItem() >= LimitedSlot);
}

int CharacterInventory::GetItemNum(const ItemData* item) const {
  if (!manager() || !item) return 0;
  ItemStack s = findStack(item->ItemID);
  return s ? s->Num : 0;
}

bool CharacterInventory::CheckItem(const ItemData* item, int need) const { return GetItemNum(item) >= need; }

// Takes up to num and returns how many really came off: 3 held and 5 asked gives 3. Callers must
// go on with that figure, or a drop would create items that were never held.
int CharacterInventory::takeFromStack(const ItemStack& stack, int num) {
  if (!stack || num < 1) return 0;
  if (stack->Num < 1) {
    world().log().info((stack->Item ? stack->Item->ItemName : std::string()) + " Is no more");
    return 0;
  }
  int removed = std::min(stack->Num, num);
  if (stack->Num < num) {
    stack->Num = 0;
    world().log().info("Num>>>>>>>>>>>>>>>>" + std::to_string(stack->Num));
  } else {
    stack->Num -= num;
  }
  if (stack->Num < 1) {
    // The points let go of the stack before it leaves Items, so no point keeps showing a stack the
    // bag no longer has.
    takeOffPoints(stack);
    // `stack` must not be a reference to an element of Items, because erasing shifts the elements
    // while they are still being compared with it.
    std::erase(Items, stack);
  }
  return removed;
}

bool CharacterInventory::RemoveItem(const ItemData* item, int num) {
  bump();
  if (!manager() || !item || num < 1) return false;
  return takeFromStack(findStack(item->ItemID), num) > 0;
}

bool CharacterInventory::RemoveItemByCollector(const ItemStack& stack, int num) {
  bump();
  if (!manager() || !stack || num < 1) return false;
  return takeFromStack(stack, num) > 0;
}

void CharacterInventory::sendDrop(const ItemData* definition, int numtag, int num) {
  if (!definition) return;
  // On the server CmdDropitem writes this entry itself, so only a client writes it here, and each
  // side logs a drop once.
  if (!isServer()) timeline(world(), "drop", fmt::format("{} {} x{}", quote(whoName()), definition->timelineKey(), num));
  command(&CharacterInventory::CmdDropitem, definition->ItemID, numtag, num, transform().position(),
          definition->transform().rotation());
}

bool CharacterInventory::DropItemByCollector(const ItemStack& stack, int num) {
  bump();
  if (!manager() || !stack || !stack->Item || num < 1) return false;
  // Definition and tag are read out first, as the stack may be gone from Items once the count is
  // taken.
  Ref<ItemData> def = stack->Item;
  int numtag = stack->NumTag;
  int removed = takeFromStack(stack, num);
  if (removed < 1) return false;
  sendDrop(def.get(), numtag, removed);
  return true;
}

// Finds the stack by item id and sends the caller's numtag, where DropItemByCollector sends the
// tag of the stack itself.
bool CharacterInventory::DropItem(const ItemData* item, int num, int numtag) {
  bump();
  if (!manager() || !item || num < 1) return false;
  ItemStack s = findStack(item->ItemID);
  if (!s) return false;
  Ref<ItemData> def = s->Item;
  int removed = takeFromStack(s, num);
  if (removed < 1) return false;
  sendDrop(def.get(), numtag, removed);
  return true;
}

bool CharacterInventory::DropItemBySticker(ItemSticker* point) {
  if (!point) return false;
  // The copy made by ItemStack(s) outlives the element s refers to, which the drop erases. The
  // loop must end right after, since its iterators are no longer valid.
  for (const ItemStack& s : Items)
    if (s && s->EquipIndex == point->Index) return DropItemByCollector(ItemStack(s), s->Num);
  return false;
}

// Makes room for a new item of the same equip type by dropping at most one unique stack. One lying
// loose in the bag goes first; otherwise an equipped one goes, once the unique stacks are as many
// as the points of that type.
void CharacterInventory::DropItemBySameEquipType(const ItemData* definition) {
  const ItemEquipment* eq = definition ? definition->ItemEquip.get() : nullptr;
  if (!eq) return;
  EquipType t = eq->itemType;
  int k = 0;
  for (const Ref<ItemSticker>& p : itemStickers)
    if (p && p->equipType == t) ++k;
  auto uniqueOfType = [t](const ItemStack& s) {
    const ItemData* d = s && s->Item ? s->Item.get() : nullptr;
    return d && d->UniqueItem && d->ItemEquip && d->ItemEquip->itemType == t;
  };
  for (const ItemStack& s : Items)
    if (uniqueOfType(s) && s->EquipIndex == -1) {
      world().log().info("Drop from inventory " + s->Item->ItemName);
      DropItemByCollector(ItemStack(s), s->Num);
      return;
    }
  int count = 0;
  for (const ItemStack& s : Items) {
    if (!uniqueOfType(s)) continue;
    ++count;
    // With two points (k = 2), one equipped unique stack stays, as count only reaches 1; with two
    // equipped, the second in Items order is dropped.
    if (count >= k && s->EquipIndex != -1) {
      world().log().info("Drop from slot " + s->Item->ItemName);
      DropItemByCollector(ItemStack(s), s->Num);
      return;
    }
  }
}

void CharacterInventory::HandOutStarterItems() {
  // Set before the adding starts, so onFrame hands the items out once.
  starterHandedOut_ = true;
  for (const StarterItem& s : StarterItems)
    if (s.Item) AddItemByItemData(s.Item.get(), s.Num, -1, -1);
}

void CharacterInventory::removeAllItems() {
  bump();
  // Items is emptied first and the stacks are released from a separate list, so the loop does not
  // depend on Items. The clear is needed because a moved-from vector has no guaranteed content.
  std::vector<ItemStack> all = std::move(Items);
  Items.clear();
  for (const ItemStack& s : all) takeOffPoints(s);
  // Points filled from a synced text have no stack and were missed by the loop above.
  for (const Ref<ItemSticker>& p : itemStickers) clearPoint(p.get());
  clearFPSPoint();
  previousPrimaryItem = nullptr;
}

// ---- equipping ----

void CharacterInventory::clearPoint(ItemSticker* point) {
  if (!point) return;
  // A copy of the child list, because taking a child off its parent changes the list being walked.
  std::vector<SceneObject*> hung = point->object().children();
  for (SceneObject* o : hung) {
    // Off the point at once, so the point reads empty in this frame already.
    o->setActive(false);
    o->setParent(nullptr);
    world().destroy(o);
  }
  if (point->equipType == EquipType::PrimaryUse) TDEquipment = nullptr;
  point->ItemIndex = -1;
  point->itemCollector = nullptr;
  point->IsVisible = true;
  bump();
}

void CharacterInventory::clearFPSPoint() {
  if (ItemSticker* fps = FPSObject.get()) clearPoint(fps);
  FPSEquipment = nullptr;
  // The held stack is told before the reference to it is dropped; otherwise it would go on
  // counting as in use.
  if (collectorAttachedTemp) collectorAttachedTemp->InUse = false;
  collectorAttachedTemp = nullptr;
}

// Frees each place that refers to the stack but leaves it in Items. UnequipItem uses this to
// return it to the bag, takeFromStack to prepare its removal.
void CharacterInventory::takeOffPoints(const ItemStack& stack) {
  if (!stack) return;
  // The first-person point is left to clearFPSPoint, which also resets FPSEquipment and the held
  // stack.
  for (const Ref<ItemSticker>& p : itemStickers)
    if (ItemSticker* point = p.get(); point && point->itemCollector == stack && point != FPSObject.get()) clearPoint(point);
  if (collectorAttachedTemp == stack) clearFPSPoint();
  if (previousPrimaryItem == stack) previousPrimaryItem = nullptr;
  stack->EquipIndex = -1;
  stack->InUse = false;
}

void CharacterInventory::EquipItemByCollector(const ItemStack& stack) {
  if (!stack || stack->ItemIndex == -1 || stack->Num < 1) return;
  EquipItem(stack);
}

void CharacterInventory::EquipItem(const ItemStack& stack) {
  ItemEquipment* eq = stack && stack->Item ? stack->Item->ItemEquip.get() : nullptr;
  if (!eq) return;
  // Takes the first empty point of the item's type, else the last one of that type. With matching
  // points 2 and 5, an empty 2 is chosen; if both are filled, 5 gives up its item.
  int chosen = -1, last = -1;
  for (size_t i = 0; i < itemStickers.size(); ++i) {
    ItemSticker* p = itemStickers[i].get();
    if (!p || p->equipType != eq->itemType) continue;
    last = static_cast<int>(i);
    if (chosen < 0 && p->IsEmpty()) chosen = last;
  }
  if (chosen < 0) chosen = last;
  if (chosen < 0) return;
  ItemSticker* point = itemStickers[static_cast<size_t>(chosen)].get();
  bump();
  // The stack displaced from this point stays in Items and merely counts as unequipped.
  for (const ItemStack& s : Items)
    if (s && s->EquipIndex == chosen) s->EquipIndex = -1;
  stack->EquipIndex = chosen;
  // Attaching clears the point, its index and stack included, so both must be set afterwards.
  AttachSticker(point, eq);
  point->ItemIndex = stack->ItemIndex;
  point->itemCollector = stack;
  timeline(world(), "equip", quote(whoName()) + " " + stack->Item->timelineKey());
  if (eq->AutoToggle) ToggleUseEquipped(stack);
}

// Equips onto a point the caller picked, which must be one of itemStickers. Matching the types is
// left to the caller, and nothing is put into the hands.
void CharacterInventory::EquipItemToStickerByCollector(const ItemStack& stack, ItemSticker* point) {
  ItemEquipment* eq = stack && stack->Item ? stack->Item->ItemEquip.get() : nullptr;
  if (!eq || !point) return;
  int at = -1;
  for (size_t i = 0; i < itemStickers.size(); ++i)
    if (itemStickers[i].get() == point) at = static_cast<int>(i);
  if (at < 0) return;
  bump();
  for (const ItemStack& s : Items)
    if (s && s->EquipIndex == at) s->EquipIndex = -1;
  stack->EquipIndex = at;
  AttachSticker(point, eq);
  point->ItemIndex = stack->ItemIndex;
  point->itemCollector = stack;
}

bool CharacterInventory::swapStickers(ItemSticker* from, ItemSticker* to) {
  auto indexOf = [this](const ItemSticker* point) {
    for (size_t i = 0; i < itemStickers.size(); ++i)
      if (point && itemStickers[i].get() == point) return static_cast<int>(i);
    return -1;
  };
  if (!from || !to || from == to || indexOf(from) < 0 || indexOf(to) < 0) return false;
  // Both stacks are held in locals, since attaching to a point wipes its itemCollector. `other`
  // goes to `from` first; `moving` then finds `to` no longer claimed by another stack.
  ItemStack moving = from->itemCollector;
  ItemEquipment* eq = moving && moving->Item ? moving->Item->ItemEquip.get() : nullptr;
  if (!eq || eq->itemType != to->equipType || from->equipType != to->equipType) return false;
  ItemStack other = to->itemCollector;
  if (other && other->Item && other->Item->ItemEquip)
    EquipItemToStickerByCollector(other, from);
  else
    clearPoint(from);
  EquipItemToStickerByCollector(moving, to);
  // Attaching made fresh, visible models, so the one whose stack is in the hands must be hidden
  // again.
  for (ItemSticker* point : {from, to})
    if (point->itemCollector && point->itemCollector->InUse) point->Visible(false);
  UpdateInventoryToAll();
  return true;
}

// Replaces whatever hangs on the point with a new instance of the model, turned by the point's
// RotationOffset. Callers set ItemIndex and itemCollector after this call.
void CharacterInventory::AttachSticker(ItemSticker* point, ItemEquipment* model) {
  if (!point || !model) return;
  clearPoint(point);
  Transform& at = point->transform();
  SceneObject* o = world().instantiate(model->object(), at.position(), quat::euler(at.eulerAngles() + point->RotationOffset),
                                       &point->object());
  if (point->equipType == EquipType::PrimaryUse) TDEquipment = o->getComponent<ItemEquipment>();
  point->object().sendMessage("OnAttached", Ref<SceneObject>(o));
  // A negative UsingType means the character is not told about the change.
  if (model->UsingType >= 0)
    if (character) character->object().sendMessage("OnEquipChanged", model->UsingType);
  bump();
}

void CharacterInventory::ToggleUseEquipped(const ItemStack& stack) {
  ItemManager* m = manager();
  if (!m || !stack) return;
  ItemData* def = m->GetItem(stack->ItemIndex);
  // Only an item with a first-person model can go into the hands; for others nothing changes.
  if (!def || !def->ItemFPS) return;
  EquipPrimaryItem(stack);
  AttachFPSItemViewAndCollector(def->ItemFPS.get(), stack);
  bump();
}

bool CharacterInventory::UnequipItem(const ItemStack& stack) {
  if (!stack || std::find(Items.begin(), Items.end(), stack) == Items.end()) return false;
  // A stack counts as equipped if it is in use, held in first person or set on a point. If none
  // applies, the call returns false and sends nothing.
  bool onPoint = stack->InUse || collectorAttachedTemp == stack;
  for (const Ref<ItemSticker>& p : itemStickers)
    if (p && p->itemCollector == stack) onPoint = true;
  if (!onPoint) return false;
  takeOffPoints(stack);
  bump();
  UpdateInventoryToAll();
  return true;
}

void CharacterInventory::EquipPrimaryItem(const ItemStack& stack) {
  ItemSticker* primary = nullptr;
  for (const Ref<ItemSticker>& p : itemStickers)
    if (p && p->equipType == EquipType::PrimaryUse) {
      primary = p.get();
      break;
    }
  if (!primary || !stack) return;
  // Items without SavePreviousUse leave the remembered one alone, so it can still be returned to
  // after they were used.
  if (stack->Item && stack->Item->SavePreviousUse) previousPrimaryItem = stack;
  bump();
  // One stack is in use at a time, so all flags are reset before this one is set.
  for (const ItemStack& s : Items)
    if (s) s->InUse = false;
  if (stack->Item && stack->Item->ItemEquip) AttachSticker(primary, stack->Item->ItemEquip.get());
  primary->ItemIndex = stack->ItemIndex;
  primary->itemCollector = stack;
  // The held stack is the one in use; its model leaves the point it hangs on while in the hands.
  stack->InUse = true;
  for (const Ref<ItemSticker>& p : itemStickers) {
    ItemSticker* point = p.get();
    // These two points carry the held stack itself, so the test below would hide the very model in
    // the hands. On the others it also brings back the model of the stack just put away.
    if (!point || point->equipType == EquipType::PrimaryUse || point->equipType == EquipType::FPSItemView) continue;
    if (point->itemCollector) point->Visible(!point->itemCollector->InUse);
  }
}

void CharacterInventory::AttachFPSItemViewAndCollector(FPSItemEquipment* model, const ItemStack& stack) {
  ItemSticker* fps = FPSObject.get();
  if (!fps || !model || !stack) return;
  bump();
  clearFPSPoint();
  Transform& at = fps->transform();
  SceneObject* o = world().instantiate(model->object(), at.position(), quat::euler(at.eulerAngles() + fps->RotationOffset),
                                       &fps->object());
  FPSItemEquipment* held = o->getComponent<FPSItemEquipment>();
  FPSEquipment = held;
  collectorAttachedTemp = stack;
  // Needed even after EquipPrimaryItem: if this same stack was already held, clearFPSPoint above
  // has just reset its flag.
  stack->InUse = true;
  fps->object().sendMessage("OnAttached", Ref<SceneObject>(o));
  fps->itemCollector = stack;
  if (auto* weapon = held ? held->as<FPSWeaponEquipment>() : nullptr) {
    weapon->CollectorSlot = stack;
    // -1 means the stack carries no tag and the weapon keeps its own ammo; a tag of 12 sets Ammo
    // to 12.
    if (stack->NumTag != -1) weapon->Ammo = stack->NumTag;
  }
}

// ---- pickups ----

void CharacterInventory::PickupItemCallback(Ref<ItemData> item) {
  ItemData* it = item.get();
  // Only the server hands out what was picked up, so copies elsewhere ignore the message.
  if (!it || !isServer()) return;
  timeline(world(), "pickup", fmt::format("{} {} x{}", quote(whoName()), it->timelineKey(), it->Quantity.get()));
  toOwner(&CharacterInventory::TargetReciveItem, it->ItemID, it->NumTag.get(), it->Quantity.get());
}

void CharacterInventory::giveToOwner(const std::string& itemid, int numtag, int num) {
  toOwner(&CharacterInventory::TargetReciveItem, itemid, numtag, num);
}

void CharacterInventory::openOnOwner(uint32_t storage) { toOwner(&CharacterInventory::TargetOpenStorage, storage); }

void CharacterInventory::PickupItemBackpackCallback(Ref<ItemData> backpack) {
  ItemData* it = backpack.get();
  auto* bag = it ? it->as<ItemBackpack>() : nullptr;
  if (!bag || !isServer()) return;
  timeline(world(), "pickup", fmt::format("{} {} x1", quote(whoName()), bag->timelineKey()));
  // The contents travel as a text that AddItemFromText adds without the slot limit, so a backpack
  // can fill the bag beyond LimitedSlot.
  toOwner(&CharacterInventory::TargetReciveItemBackpack, bag->SyncItemdata);
}

void CharacterInventory::TargetReciveItem(std::string itemid, int numtag, int num) {
  ItemManager* m = manager();
  ItemData* def = m ? m->GetItemDataByID(itemid) : nullptr;
  if (!def) return;
  // Where the server is also the owner, the pickup was logged before this call.
  if (!isServer()) timeline(world(), "pickup", fmt::format("{} {} x{}", quote(whoName()), def->timelineKey(), num));
  if (!AddItemTest(def, num)) {
    // Refused: the item goes back into the world where the character stands instead of being lost.
    if (num >= 1) sendDrop(def, numtag, num);
    return;
  }
  ItemSticker* point = stickerTarget.get();
  if (!point) {
    DropItemBySameEquipType(def);
    AddItemByItemData(def, num, numtag, -1);
  } else {
    // A wanted point is emptied first; if no stack was on it, the rule for items of the same type
    // decides what makes room.
    if (!DropItemBySticker(point)) DropItemBySameEquipType(def);
    if (ItemStack s = AddItemByItemData(def, num, numtag, point->Index)) EquipItemToStickerByCollector(s, point);
  }
  // The wanted point applies to one pickup; the next one chooses its place freely again.
  stickerTarget = nullptr;
  if (!def->SoundPickup.empty())
    if (auto* audio = getComponent<AudioSource>()) audio->playOneShot(def->SoundPickup, 1.f);
}

void CharacterInventory::TargetReciveItemBackpack(std::string text) { AddItemFromText(text); }

ItemData* CharacterInventory::nearestWorldItem(float reach) const {
  // Written as a negation so that a NaN reach is turned away as well.
  if (!(reach > 0)) return nullptr;
  vec3 here = transform().position();
  ItemData* best = nullptr;
  float bestDistance = reach * reach;
  WorldItemIndex::of(world()).forNear(here, reach, [&](ItemData* d, vec3 at) {
    if (d->taken()) return;
    float dist = (at - here).sqrMagnitude();
    // Distances are compared squared: with reach 2 the limit is 4, and an item exactly 2 away
    // still counts. Among equally near items the first one visited wins.
    if (dist <= bestDistance && (!best || dist < bestDistance)) {
      best = d;
      bestDistance = dist;
    }
  });
  return best;
}

void CharacterInventory::GetAllItemAround(float radius, std::vector<ItemData*>& out) const {
  out.clear();
  if (!(radius > 0)) return;
  vec3 here = transform().position();
  float limit = radius * radius;
  WorldItemIndex::of(world()).forNear(here, radius, [&](ItemData* d, vec3 at) {
    if (!d->taken() && (at - here).sqrMagnitude() <= limit) out.push_back(d);
  });
  // An insertion sort: stable, and unlike std::stable_sort it needs no buffer (this runs every
  // frame for the loot marker, over a handful of items).
  auto dist = [&](const ItemData* d) { return (d->transform().position() - here).sqrMagnitude(); };
  // Moves each item left past those farther away: squared distances 9, 1, 4 become 1, 9, 4 and
  // then 1, 4, 9.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && dist(out[j]) < dist(out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

bool CharacterInventory::pickupNearest(float reach) {
  if (!isServer() || (character && !character->IsAlive)) return false;
  ItemData* d = nearestWorldItem(reach);
  if (!d) return false;
  d->Pickup(Ref<SceneObject>(&object()));
  return true;
}

// The command carries no reach, so a client cannot choose one and the default applies.
void CharacterInventory::CmdPickupNearest() { pickupNearest(); }

void CharacterInventory::CmdDropitem(std::string itemid, int numtag, int num, vec3 position, quat rotation) {
  // A NaN or infinite rotation would survive normalizing and reach the spawned item, so the whole
  // drop is refused.
  if (num < 1 || !finite(position) || !finite(rotation)) {
    world().log().warning(fmt::format("refused a drop from {}: count {} or its place is not valid", whoName(), num));
    return;
  }
  ItemManager* m = manager();
  ItemData* def = m ? m->GetItemDataByID(itemid) : nullptr;
  GameNetwork* gn = Valkor::of(world()).gameNetwork.get();
  if (!def || !gn) return;
  // The drop lands where the server's copy of the character stands, whatever the client says.
  if (!gn->RequestSpawnItem(def, numtag, num, transform().position(), rotation.normalized())) return;
  timeline(world(), "drop", fmt::format("{} {} x{}", quote(whoName()), def->timelineKey(), num));
}

void CharacterInventory::onFrame() {
  // Removing a stack shifts those behind it, so the positions are renumbered every frame.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]) Items[i]->InventoryIndex = static_cast<int>(i);
  if (!character) return;
  bool mine = character->computeIsMine();
  if (mine && !starterHandedOut_) {
    HandOutStarterItems();
    UpdateInventoryToAll();
  }
  // Sends only when the count has moved since the last send, which spares the network a text per
  // frame.
  if (mine && IsReady && character->isSeeAround && UpdateCount.get() != LateUpdateCount) {
    command(&CharacterInventory::CmdUpdateOtherInventory, GenStickerTextData());
    LateUpdateCount = UpdateCount;
  }
  // A copy that is not ready yet takes over the synced text, looking at it only after the count or
  // the text has changed. Applying is skipped when the points already match, as it would destroy
  // and rebuild their models.
  if (!IsReady && (UpdateCount.get() != checkedCount_ || StickerTextData.get() != checkedText_)) {
    checkedCount_ = UpdateCount;
    checkedText_ = StickerTextData.get();
    if (StickerTextData.get() != GenStickerTextData()) applyStickerEntries(StickerTextData.get());
  }
}

}  // namespace valkor
