/*
 * Turns the loaded item definitions into templates, then supplies characters, bots and the world
 * from them. buildItemTemplates has to run first: it fills built with the item list, the key
 * look-up and the backpack, box and breakable templates, and the other builders resolve keys or
 * copy references from there. addInventory gives a character its equipment points; addBotItems
 * searches for one of them, so for a bot it comes second.
 */
#include <fmt/format.h>

#include "engine/physics.h"
#include "engine/renderer.h"
#include "game/bots/ai_item_starter.h"
#include "game/content/builders.h"
#include "game/items/character_inventory.h"
#include "game/items/character_item_droper.h"
#include "game/items/item_data.h"
#include "game/items/item_drop_after_dead.h"
#include "game/items/item_equipment.h"
#include "game/items/item_manager.h"
#include "game/items/item_sticker.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "game/effects/weapon_effect.h"
#include "game/weapons/ai_weapon.h"
#include "game/weapons/explosion.h"
#include "game/weapons/fps_item_throw.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/weapons/item_weapon_equipment.h"
#include "game/weapons/projectile.h"
#include "game/weapons/projectile_move.h"
#include "game/world/item_backpack.h"
#include "game/world/item_stocker.h"
#include "game/world/treasure_box.h"
#include "game/world/world_loot.h"

namespace valkor::content {

namespace {

// A world item: networked and drawn; the pickup look-up finds it through the world's item index,
// so it needs no collider.
void addWorldItemParts(World&, SceneObject* t) {
  t->addComponent<NetIdentity>();
  t->addComponent<Renderer>();
}

void fill(ItemData* d, const ItemDef& def) {
  d->key = def.key;
  d->ItemName = def.name;
  d->ImageSprite = "icon." + def.key;  // the item's icon, named after its key
  d->Description = def.description;
  d->Price = def.price;
  d->Stack = def.stack;
  d->UniqueItem = def.unique;
  d->SavePreviousUse = def.savePreviousUse;
  d->SoundPickup = def.soundPickup;
  d->Quantity = def.quantity;
  d->NumTag = def.numTag;
}

// The points every character carries, in this order (the equipment text follows it).
struct PointDef {
  // Serves as both the child object's name and the sticker's Tag. addBotItems finds the
  // first-person point by this text, so renaming that row means changing both places.
  const char* name;
  EquipType type;
  vec3 at;
};
// A row's position becomes its ItemSticker Index, from 0 for PrimaryUse to 9 for FPSItemView, so a
// row inserted in the middle renumbers those after it. The two PrimaryGun rows share a type and
// differ in name and place.
constexpr PointDef kPoints[] = {
    {"PrimaryUse", EquipType::PrimaryUse, {0.3f, 1.2f, 0.4f}},   {"PrimaryGun0", EquipType::PrimaryGun, {0.2f, 1.4f, -0.2f}},
    {"PrimaryGun1", EquipType::PrimaryGun, {-0.2f, 1.4f, -0.2f}}, {"SecondaryGun", EquipType::SecondaryGun, {0.3f, 0.9f, 0}},
    {"MeleeWeapon", EquipType::MeleeWeapon, {-0.3f, 0.9f, 0}},    {"Grenade", EquipType::Grenade, {0.2f, 1.0f, 0.2f}},
    {"Head", EquipType::Head, {0, 1.9f, 0}},                      {"Armor", EquipType::Armor, {0, 1.4f, 0}},
    {"BackPack", EquipType::BackPack, {0, 1.3f, -0.3f}},          {"FPSItemView", EquipType::FPSItemView, {0.2f, 1.6f, 0.3f}},
};

// The effects every weapon shares: a muzzle flash and a tracer.
struct WeaponEffects {
  Ref<SceneObject> muzzle, tracer;
};
WeaponEffects weaponEffects(World& w) {
  SceneObject* muzzle = w.createTemplate("MuzzleFlash");
  muzzle->addComponent<Renderer>();
  muzzle->addComponent<WeaponEffect>();
  SceneObject* tracer = w.createTemplate("Tracer");
  tracer->addComponent<Renderer>();
  tracer->addComponent<WeaponEffect>();
  auto* move = tracer->addComponent<ProjectileMove>();
  // At a steady speed, 300 over a life of 0.3 carries the tracer 90 units.
  move->Speed = 300;
  move->lifeTime = 0.3f;
  return {muzzle, tracer};
}

void fillWeapon(FPSWeaponEquipment* weapon, const ItemDef& def) {
  weapon->UsingType = def.usingType;
  weapon->Distance = def.distance;
  weapon->InfinityAmmo = def.infinityAmmo;
  weapon->Ammo = def.ammo;
  weapon->AmmoMax = def.ammoMax;
  weapon->ClipSize = def.clipSize;
  // These four are narrowed to one byte each, so the definition has to keep them within 0 to 255;
  // an integer 300 would be stored as 44.
  weapon->BulletNum = static_cast<uint8_t>(def.bulletNum);
  weapon->Spread = static_cast<uint8_t>(def.spread);
  weapon->Damage = static_cast<uint8_t>(def.damage);
  weapon->MaxPenetrate = static_cast<uint8_t>(def.maxPenetrate);
  weapon->HoldFire = def.holdFire;
  weapon->HideWhenZoom = def.hideWhenZoom;
  weapon->FireRate = def.fireRate;
  weapon->FOVZoom = def.fovZoom;
  weapon->SpreadZoomMult = def.spreadZoomMult;
  weapon->ReloadTime = def.reloadTime;
  weapon->KickPower = def.kickPower;
  // Sound names derive from the key: an item keyed rifle fires with fire.rifle. buildItemTemplates
  // builds the same fire name for the equipped model, so the two prefixes have to change together.
  weapon->SoundFire = "fire." + def.key;
  weapon->SoundReload = "reload." + def.key;
  weapon->SoundReloadComplete = "reload-complete." + def.key;
}

// A thrown item's networked projectile and the explosion it leaves.
Ref<SceneObject> throwTemplates(World& w, const ItemDef& def) {
  // The explosion template comes first because the projectile's Spawn refers to it. Both names
  // include the item key, so each thrown item has its own pair.
  SceneObject* blast = w.createTemplate("Item." + def.key + ".Explosion");
  auto* e = blast->addComponent<Explosion>();
  e->Radius = def.blastRadius;
  e->Force = def.blastForce;
  e->Damage = static_cast<uint8_t>(def.blastDamage);
  e->IgnoreTeam = def.blastIgnoreTeam;
  e->itemKey = def.key;
  SceneObject* p = w.createTemplate("Item." + def.key + ".Projectile");
  p->addComponent<NetIdentity>();
  p->addComponent<Renderer>();
  p->addComponent<Rigidbody>()->drag = 0.5f;
  auto* projectile = p->addComponent<Projectile>();
  projectile->Duration = def.fuse;
  projectile->Spawn = blast;
  return p;
}

}  // namespace

// The first pass over the definitions registers an ItemData for each, so that in the second a
// weapon listed before its ammunition still finds it.
void buildItemTemplates(World& w, Built& built) {
  WeaponEffects effects = weaponEffects(w);
  const ItemsData& items = built.data.items;
  for (const ItemDef& def : items.items) {
    SceneObject* t = w.createTemplate("Item." + def.key);
    addWorldItemParts(w, t);
    auto* d = t->addComponent<ItemData>();
    fill(d, def);
    built.itemList.emplace_back(d);
    // A repeated key would appear twice in itemList, while the map keeps the later definition.
    built.itemsByKey[def.key] = d;
  }
  // Models once every definition exists (a weapon names its ammunition).
  for (const ItemDef& def : items.items) {
    ItemData* d = built.item(def.key).get();
    if (def.hasEquip) {
      SceneObject* m = w.createTemplate("Item." + def.key + ".Equip");
      m->addComponent<Renderer>();
      ItemEquipment* eq = nullptr;
      // A gun's model needs the derived ItemWeaponEquipment; eq holds it as the base type so that
      // the settings below are written once for both kinds.
      if (def.hasWeapon) {
        auto* model = m->addComponent<ItemWeaponEquipment>();
        m->addComponent<AudioSource>();
        model->SoundFire = "fire." + def.key;
        model->MuzzleFX = effects.muzzle;
        model->ProjectileFX = effects.tracer;
        eq = model;
      } else {
        eq = m->addComponent<ItemEquipment>();
      }
      // The definition stores a plain value, which has to match the numbering of EquipType.
      eq->itemType = static_cast<EquipType>(def.equipType);
      eq->AutoEquip = def.autoEquip;
      eq->AutoToggle = def.autoToggle;
      eq->Armor = def.armor;
      d->ItemEquip = eq;
    }
    // A weapon takes precedence over a throw, since both would claim the same .FPS template name
    // and the single ItemFPS slot. The test is separate from hasEquip, so an item may have a
    // first-person model without an equipped one.
    if (def.hasWeapon) {
      SceneObject* m = w.createTemplate("Item." + def.key + ".FPS");
      m->addComponent<Renderer>();
      m->addComponent<Animator>()->controller = "weapon." + def.key;
      m->addComponent<AudioSource>();
      auto* weapon = m->addComponent<FPSWeaponEquipment>();
      fillWeapon(weapon, def);
      weapon->MuzzleFX = effects.muzzle;
      weapon->ProjectileFX = effects.tracer;
      // Without an ammunition key ItemUsed keeps its default.
      if (!def.ammoItem.empty()) weapon->ItemUsed = built.item(def.ammoItem);
      d->ItemFPS = weapon;
    } else if (def.hasThrow) {
      SceneObject* m = w.createTemplate("Item." + def.key + ".FPS");
      m->addComponent<Renderer>();
      auto* thrower = m->addComponent<FPSItemThrow>();
      thrower->FireRate = def.throwFireRate;
      thrower->ThrowForce = def.throwForce;
      thrower->Projectile = throwTemplates(w, def);
      d->ItemFPS = thrower;
    }
  }
  SceneObject* bag = w.createTemplate("ItemBackpack");
  addWorldItemParts(w, bag);
  auto* backpack = bag->addComponent<ItemBackpack>();
  backpack->key = "backpack-drop";
  backpack->ItemName = "Backpack";
  backpack->Quantity = 1;
  built.backpack = bag;

  SceneObject* box = w.createTemplate("TreasureBox");
  box->addComponent<NetIdentity>();
  box->addComponent<Renderer>();
  // Raised by half a unit, so a collider one unit high stands on the object's origin instead of
  // sinking halfway below it.
  box->addComponent<BoxCollider>()->center = {0, 0.5f, 0};
  auto* tb = box->addComponent<TreasureBox>();
  tb->DestroyDelay = 1;
  built.treasureBox = box;
  SceneObject* brk = w.createTemplate("Breakable");
  brk->addComponent<NetIdentity>();
  brk->addComponent<Renderer>();
  brk->addComponent<BoxCollider>()->center = {0, 0.5f, 0};
  brk->addComponent<BreakableObject>()->DestroyDelay = 1;
  built.breakable = brk;
  // A storage: an inventory on no character, whose stacks the server keeps.
  SceneObject* stock = w.createTemplate("ItemStocker");
  stock->addComponent<NetIdentity>();
  stock->addComponent<Renderer>();
  stock->addComponent<BoxCollider>()->center = {0, 0.5f, 0};
  stock->addComponent<CharacterInventory>();
  stock->addComponent<ItemStocker>();
}

void addInventory(World& w, SceneObject* c, const Built& built, const std::vector<StarterData>& starters) {
  auto* inv = c->addComponent<CharacterInventory>();
  int i = 0;
  for (const PointDef& p : kPoints) {
    SceneObject* o = w.createObject(p.name, c);
    o->transform.localPosition = p.at;
    auto* s = o->addComponent<ItemSticker>();
    s->Index = i++;
    s->equipType = p.type;
    s->Tag = p.name;
    inv->itemStickers.emplace_back(s);
    if (p.type == EquipType::FPSItemView) inv->FPSObject = s;
  }
  // A starter whose key matches no item is skipped, so StarterItems can be shorter than starters.
  for (const StarterData& s : starters)
    if (Ref<ItemData> item = built.item(s.item)) inv->StarterItems.push_back({item, s.num});
}

// Call it after addInventory: the loop below looks among the bot's children for the point made
// there, and without it no AIWeapon is added.
void addBotItems(World&, SceneObject* bot, const Built& built, const std::string& templateName) {
  // The bot's weapon listens where the first-person model is attached.
  for (SceneObject* child : bot->children())
    if (child->name == "FPSItemView") child->addComponent<AIWeapon>();
  // A template without an entry falls back to this default record, which lets the code below read
  // data without null tests.
  static const BotItemsData none;
  const BotItemsData* found = built.data.items.botItems(templateName);
  const BotItemsData& data = found ? *found : none;
  if (!data.itemSets.empty()) {
    auto* starter = bot->addComponent<AIItemStarter>();
    for (const ItemSetData& sd : data.itemSets) {
      // Unknown keys are left out, but the set itself is still added, even when empty, so the sets
      // keep the order and number of the data.
      ItemSet set;
      for (const std::string& k : sd.items)
        if (Ref<ItemData> item = built.item(k)) set.Items.push_back(item);
      set.RandomEquipOne = sd.randomEquipOne;
      set.NextTime = sd.nextTime;
      starter->ItemSets.push_back(std::move(set));
    }
  }
  auto loot = built.data.items.loot.find(data.loot);
  if (loot != built.data.items.loot.end()) {
    auto* drop = bot->addComponent<ItemDropAfterDead>();
    drop->DropRate = loot->second.dropRate;
    // Here an unknown key stays in as an empty reference, unlike in the sets above, so Item has
    // one entry per key of the loot table.
    for (const std::string& k : loot->second.items) drop->Item.push_back(built.item(k));
    drop->DropNum = loot->second.dropNum;
    drop->Offset = loot->second.offset;
  }
}

// Takes the list as it stands at this call, so the item templates must have been built by then.
void addItemManager(World& w, const Built& built) {
  auto* m = w.createObject("ItemManager")->addComponent<ItemManager>();
  m->ItemsList = built.itemList;
}

void addWorldLoot(World& w, const Built& built) {
  const ItemsData& items = built.data.items;
  if (items.worldItems.empty() && items.boxes.empty() && items.breakables.empty()) return;
  auto* placer = w.createObject("WorldLoot")->addComponent<WorldLoot>();
  for (const WorldItemData& wi : items.worldItems)
    if (Ref<ItemData> d = built.item(wi.item)) placer->Items.push_back({d, wi.position, wi.num, wi.numTag});
  // A box or breakable keeps an unknown key as an empty entry, whereas a loose world item with an
  // unknown key is skipped above.
  for (const BoxData& b : items.boxes) {
    WorldLoot::Box box{b.position, b.hpMax, b.dropRate, {}};
    for (const std::string& k : b.items) box.items.push_back(built.item(k));
    placer->Boxes.push_back(std::move(box));
  }
  for (const BreakableData& b : items.breakables) {
    WorldLoot::Breakable brk{b.position, b.hpMax, {}};
    for (const auto& [k, n] : b.drops) brk.drops.push_back({built.item(k), n});
    placer->Breakables.push_back(std::move(brk));
  }
  placer->BoxTemplate = built.treasureBox;
  placer->BreakableTemplate = built.breakable;
}

}  // namespace valkor::content
