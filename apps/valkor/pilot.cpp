/*
 * Plays the local player without a person, by feeding touches, keys and pointer events into the
 * game's Input. PilotRun::start builds either an InputScript, which replays timed lines from a
 * text file, or a Pilot, which reads the world and decides whether to fight, loot or walk. Both
 * act through a PilotInput of their own, which spreads each gesture over several frames, so its
 * beforeFrame has to run once a frame ahead of new orders. Times are the world's seconds since the
 * level loaded. PositionTrace only reads, after the frame, and reports where the player stands.
 */
#include "pilot.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/ui_rect.h"
#include "game/character/character_system.h"
#include "game/content/builders.h"
#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/match/battle_royale_game_play.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/world_item_index.h"
#include "game/ui/player_hud_canvas.h"
#include "game/weapons/fps_item_throw.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/world/character_driver.h"
#include "game/world/air_drop.h"
#include "game/world/character_sky_driving.h"
#include "game/world/fly_drop_mgr.h"
#include "game/world/vehicle.h"

namespace valkor {

namespace {
// Where drags start: inside the aiming area, clear of the pad and the stick.
constexpr vec2 kDragAnchor{800, 400};
// Turns an angle into drag pixels: a yaw error in degrees divided by this is the drag's length.
constexpr float kDegreesPerPixel = kDragDegreesPerPixel;
// Seconds the pilot walks at one item before it takes it for out of reach.
constexpr double kItemWalkLimit = 15;
// Closer to a crate than this without its offer: the crate offers nothing to this player.
constexpr float kCrateGiveUp = 1.5f;

// Height is left out, so an item on the floor above counts as near. Reach tests built on this
// compare x and z only.
float horizontalDistance(vec3 a, vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The centre on the screen of the HUD's shortcut that shows `stack`, if one does.
std::optional<vec2> shortcutOf(World& w, const ItemCollector* stack) {
  PlayerHUDCanvas* hud = Valkor::of(w).Hud.get();
  GUIItemEquippedLoader* row = hud ? hud->Equipped.get() : nullptr;
  if (!row || !stack) return std::nullopt;
  // The match is by stack identity, not by kind of item, so two stacks of the same item lead to
  // their own shortcuts. Corners 0 and 2 lie opposite each other, which makes their midpoint the
  // centre to tap.
  for (const Ref<EquippedShortcut>& s : row->Shortcuts)
    if (s && s->current().get() == stack)
      if (auto* r = s->getComponent<RectTransform>()) {
        auto k = r->screenCorners();
        return vec2{(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
      }
  return std::nullopt;
}

// The inventory's stack of a thrown item and how many of those it holds.
ItemStack throwable(CharacterInventory& inv, int* count = nullptr) {
  // The first matching stack is returned, but the count sums every matching stack: stacks of 2 and
  // 3 give the first stack and 5. throwAtCover watches that sum to learn whether a throw took one.
  ItemStack found;
  int n = 0;
  for (const ItemStack& s : inv.Items)
    if (s && s->Item && s->Item->ItemFPS && s->Item->ItemFPS->as<FPSItemThrow>()) {
      if (!found) found = s;
      n += s->Num;
    }
  if (count) *count = n;
  return found;
}
}  // namespace

// ---- PilotInput ----

vec2 PilotInput::stickCentre() const { return content::kJoystickAt; }

vec2 PilotInput::buttonCentre(int n) const { return content::kPadButtonAt(n); }

// Holds one finger on the stick and sends only changes: a first non-zero value puts it down, a
// different one moves it, zero lifts it. Values longer than 1 are cut to the rim, so (3, 4) has
// length 5 and becomes (0.6, 0.8). A value without a finite length is ignored and the stick stays
// as it was.
void PilotInput::stick(vec2 value) {
  Input& in = Input::of(world_);
  float len = value.magnitude();
  if (!std::isfinite(len)) return;
  if (len > 1) value = value / len;
  vec2 at = stickCentre() + value * (content::kJoystickSize / 2);
  if (len == 0) {
    if (stickDown_) in.touchEnd(kStickFinger);
    stickDown_ = false;
  } else if (!stickDown_) {
    in.touchBegin(kStickFinger, at);
    stickDown_ = true;
  } else if (!(value == stick_)) {
    in.touchMove(kStickFinger, at);
  }
  stick_ = value;
}

// Each button has its own finger, kButtonFinger + n, so several can be held at once and beside the
// stick. Numbers outside 1 to 8 do nothing.
void PilotInput::press(int n) {
  if (n >= 1 && n <= 8) Input::of(world_).touchBegin(kButtonFinger + n, buttonCentre(n));
}

void PilotInput::release(int n) {
  if (n >= 1 && n <= 8) Input::of(world_).touchEnd(kButtonFinger + n);
}

// The release waits for the next beforeFrame, so the game gets one frame in which the button is
// down.
void PilotInput::tap(int n) {
  press(n);
  releaseNext_.push_back(n);
}

// Drags queue up and are played one after another, three frames each, by the stages in
// beforeFrame.
void PilotInput::drag(vec2 delta) {
  if (std::isfinite(delta.x) && std::isfinite(delta.y)) drags_.push_back(delta);
}

void PilotInput::key(Key k) {
  Input::of(world_).setKey(k, true);
  keysUp_.push_back(k);
}

// The pointer position and the pointer finger are kept on the same spot, so code that reads either
// one sees the same place.
void PilotInput::pointerMove(vec2 at) {
  Input& in = Input::of(world_);
  in.setPointerPosition(at);
  in.touchMove(kPointerFinger, at);
}

void PilotInput::pointerDown(vec2 at) {
  Input& in = Input::of(world_);
  in.setPointerPosition(at);
  in.touchBegin(kPointerFinger, at);
}

// The finger goes down now and comes up at the next beforeFrame, like tap does for a pad button.
void PilotInput::tapAt(vec2 at) {
  pointerDown(at);
  pointerUpNext_ = true;
}

void PilotInput::pointerUp(vec2 at) {
  // The move lands in this frame and the release in the next, so that the move is seen first.
  pointerMove(at);
  pointerUpNext_ = true;
}

// Only records the drag; the press comes with the next pointerDragStep. A start of -1 marks it as
// not begun, a negative or non-finite duration counts as 0, and a new drag replaces one still
// under way.
void PilotInput::pointerDrag(vec2 from, vec2 to, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  pointerDrag_ = PointerDrag{from, to, seconds, -1};
}

void PilotInput::pointerDragStep() {
  if (!pointerDrag_) return;
  PointerDrag& d = *pointerDrag_;
  double now = world_.time().timeSinceLevelLoad;
  // The first step only presses at the starting point and starts the clock, so the press has a
  // frame to itself before the finger moves.
  if (d.start < 0) {
    pointerDown(d.from);
    d.start = now;
    return;
  }
  // The share of the way covered, by time and not by frames. From x 100 to x 300 in 2 seconds,
  // half a second after the press f is 0.25 and x is 150. With 0 seconds f is 1 on the second
  // step, so the drag still passes through press, move and release.
  double f = d.seconds > 0 ? std::min(1.0, (now - d.start) / d.seconds) : 1.0;
  vec2 at = d.from + (d.to - d.from) * static_cast<float>(f);
  if (f < 1) {
    pointerMove(at);
    return;
  }
  pointerUp(d.to);
  // This destroys what d refers to, so it must stay after the last use of d.
  pointerDrag_.reset();
}

// Finishes what earlier frames began. Owners call it before giving new orders; called after them,
// it would lift a tap's finger in the frame that put it down.
void PilotInput::beforeFrame() {
  Input& in = Input::of(world_);
  // This comes ahead of pointerDragStep because the step's last move sets the flag again, and that
  // release belongs to the next frame.
  if (pointerUpNext_) {
    in.touchEnd(kPointerFinger);
    pointerUpNext_ = false;
  }
  pointerDragStep();
  for (Key k : keysUp_) in.setKey(k, false);
  keysUp_.clear();
  for (int n : releaseNext_) release(n);
  releaseNext_.clear();
  // One drag goes through three frames: finger down at the anchor, move by the whole delta, finger
  // up. The next queued drag starts only in the frame after the lift, so every drag begins from
  // the anchor again.
  switch (dragStage_) {
    case 0:
      if (!drags_.empty()) {
        dragDelta_ = drags_.front();
        drags_.erase(drags_.begin());
        in.touchBegin(kDragFinger, kDragAnchor);
        dragStage_ = 1;
      }
      break;
    case 1:
      in.touchMove(kDragFinger, kDragAnchor + dragDelta_);
      dragStage_ = 2;
      break;
    default:
      in.touchEnd(kDragFinger);
      dragStage_ = 0;
      break;
  }
}

// ---- the items a player could see ----

void findVisibleItems(World& w, CharacterSystem& c, std::vector<vec3>& out) {
  // Leaves in `out` the positions of untaken items in range with a clear line from eye height,
  // nearest first. chooseItem relies on that order to take the first one that suits.
  out.clear();
  vec3 here = c.transform().position();
  vec3 eye = here + vec3{0, 1.6f, 0};
  // Kept between calls to reuse their memory, one pair per thread; `seen` is therefore cleared
  // before it is filled.
  thread_local std::vector<std::pair<float, vec3>> seen;
  thread_local std::vector<RaycastHit> hits;
  seen.clear();
  WorldItemIndex::of(w).forNear(here, kItemSightRange, [&](ItemData* d, vec3 at) {
    float dist = (at - here).magnitude();
    if (!d->taken() && dist <= kItemSightRange) seen.emplace_back(dist, at);
  });
  // Nearest first; ties in the order the index gave them.
  std::stable_sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  SceneObject* self = c.object().root();
  PhysicsSystem& physics = valkor::physics(w);
  for (const auto& [dist, at] : seen) {
    // The ray aims a little above the item, so that the ground it lies on is less likely to count
    // as cover.
    vec3 to = at + vec3{0, 0.3f, 0} - eye;
    float d = to.magnitude();
    bool hidden = false;
    if (d > 0.5f) {
      physics.raycastAll(eye, to, d, kAllLayers, hits);
      for (const RaycastHit& h : hits)
        if (h.object && h.object->root() != self) {
          // Only the first hit that is not part of the player's own body decides, which relies on
          // the hits coming nearest first. A hit within the last half unit is taken for the item
          // or what it rests on: with d at 10, a hit at 9.2 hides the item and one at 9.7 does
          // not.
          hidden = h.distance < d - 0.5f;
          break;
        }
    }
    if (!hidden) out.push_back(at);
  }
}

// ---- Pilot ----

Pilot::Pilot(World& w, uint64_t seed) : world_(w), hands_(w), random_(seed ^ 0x9e3779b97f4a7c15ull) {}

// Null until there is both a player manager and a character being played.
CharacterSystem* Pilot::player() const {
  PlayerManager* pm = Valkor::of(world_).playerManager.get();
  return pm ? pm->PlayingCharacter.get() : nullptr;
}

// Walks straight at the target, ignoring height, and turns the view toward it. Directly above or
// below the target there is no direction to take, so the stick is let go.
void Pilot::steer(CharacterSystem& c, vec3 target) {
  vec3 to = target - c.transform().position();
  to.y = 0;
  float len = to.magnitude();
  if (len < 1e-3f) {
    hands_.stick({});
    return;
  }
  float yaw = c.transform().eulerAngles().y;
  float want = std::atan2(to.x, to.z) * kRad2Deg;
  // deltaAngle gives the short way round: from yaw 350 to a wanted 10 the error is 20 degrees, not
  // -340.
  float error = deltaAngle(yaw, want);
  // The stick walks toward the target whatever the view; the drag turns the view after it.
  vec3 local = quat::euler(0, -yaw, 0) * (to / len);
  hands_.stick({local.x, local.z});
  if (std::abs(error) > 5) hands_.drag({std::clamp(error / kDegreesPerPixel, -200.f, 200.f), 0});
}

void Pilot::beforeFrame() {
  // Runs ahead of the early returns below, so taps and drags already begun still end when the
  // player dies or the scene changes.
  hands_.beforeFrame();
  CharacterSystem* c = player();
  if (!c || !c->IsAlive || world_.activeScene() != content::kBattleScene) {
    hands_.stick({});
    return;
  }
  auto* br = dynamic_cast<BattleRoyaleGamePlay*>(Valkor::of(world_).NetworkGameplay.get());
  auto* driver = c->getComponent<CharacterDriver>();
  auto* sky = c->getComponent<CharacterSkyDriving>();
  bool seated = driver && driver->CurrentVehicle;
  bool descending = sky && sky->isJumpped && !sky->isGrounded;
  // On these returns the stick is centred, so a direction held from earlier does not carry on into
  // the vehicle, the descent or the wait for the battle.
  if (!br || !br->IsBattleStart || seated || descending) {
    hands_.stick({});
    return;
  }
  double now = world_.time().timeSinceLevelLoad;
  // A fight outranks looting and the zone. While fight returns true it owns the stick, and nothing
  // below may steer.
  if (fight(*c, now)) return;
  vec3 here = c->transform().position();
  // A new goal is picked twice a second at most; the frames between keep steering at the stored
  // one.
  if (now >= nextDecision_) {
    nextDecision_ = now + 0.5;
    target_.reset();
    // item_ still holds the previous choice during this call, because chooseItem compares against
    // it to time the walk. Clearing it first would restart that clock at each decision.
    item_ = chooseItem(*c, *br, now);
    target_ = item_;
    // A crate beats an item. item_ is cleared with it so that pickUp does not stop the pilot for
    // an item beside the path.
    if (std::optional<vec3> crate = chooseCrate(*c, *br)) item_.reset(), target_ = crate;
    float radius = br->Radius;
    vec3 centre = br->CentreArea;
    // With a radius of 100 the pilot turns back once it is more than 70 from the centre. A radius
    // of 0 skips both the zone and the wandering, and with nothing to loot the pilot then stands
    // still.
    if (radius > 0 && horizontalDistance(here, centre) > radius * 0.7f) {
      target_ = centre;  // outside (or near the edge of) the next circle: in toward its centre
      item_.reset();
    } else if (!target_ && radius > 0) {
      // The wander point is kept until it is reached or the circle has moved or shrunk away from
      // it. A new one falls within half the radius, well inside the 0.7 that would send the pilot
      // back.
      if (horizontalDistance(wander_, centre) > radius * 0.5f || horizontalDistance(here, wander_) < 2) {
        vec2 d = random_.insideUnitCircle() * (radius * 0.5f);
        wander_ = {centre.x + d.x, here.y, centre.z + d.y};
      }
      target_ = wander_;
    }
  }
  if (!target_) {
    hands_.stick({});
    return;
  }
  if (item_ && pickUp(*c, now)) return;
  steer(*c, *target_);
}

// Returns the nearest visible item that is not refused, not too far out and not walked at for too
// long. It also settles the outcome of the last press, using pressedAt_ and pressedCount_ as left
// by pickUp.
std::optional<vec3> Pilot::chooseItem(CharacterSystem& c, const BattleRoyaleGamePlay& br, double now) {
  vec3 here = c.transform().position();
  auto* inv = c.getComponent<CharacterInventory>();
  int count = inv ? inv->UpdateCount.get() : -1;
  findVisibleItems(world_, c, items_);
  auto near = [&](vec3 at, float within) {
    for (vec3 p : items_)
      if (horizontalDistance(p, at) < within) return true;
    return false;
  };
  // What came of the last press: an item still lying where it was pressed for, or one that went
  // while nothing came into the inventory (it came back down where the character stands), is one
  // the inventory refused.
  if (pressedAt_ && now - lastInteract_ > 0.4) {
    if (near(*pressedAt_, 0.5f)) {
      refused_.push_back(*pressedAt_);
    } else if (count == pressedCount_) {
      for (vec3 p : items_)
        if (horizontalDistance(p, here) < CharacterInventory::kPickupReach) refused_.push_back(p);
    }
    // Cleared so that one press is judged once; a later change in the inventory says nothing about
    // it.
    pressedAt_.reset();
  }
  // Refusals are remembered as places, not as items, so anything lying within half a unit of a
  // refused spot is passed over too.
  auto refused = [&](vec3 p) {
    for (vec3 r : refused_)
      if (horizontalDistance(p, r) < 0.5f) return true;
    return false;
  };
  float radius = br.Radius;
  vec3 centre = br.CentreArea;
  for (vec3 p : items_) {
    // The same 0.7 as in beforeFrame: an item beyond it would draw the pilot out only for the zone
    // rule to turn it back.
    if (refused(p) || (radius > 0 && horizontalDistance(p, centre) > radius * 0.7f)) continue;
    // The clock restarts when the choice changes and runs on while the same spot is chosen. After
    // more than 15 seconds the spot is refused and the loop goes on to the next nearest item.
    if (!item_ || horizontalDistance(p, *item_) > 0.01f) {
      itemSince_ = now;
    } else if (now - itemSince_ > kItemWalkLimit) {
      refused_.push_back(p);  // walked at it for long without getting there: something is in the way
      continue;
    }
    return p;
  }
  return std::nullopt;
}

// Needs item_ to be set. Returns true within 1.5 units, which keeps the caller from steering, and
// taps interact at most once a second. The place and the inventory's UpdateCount are stored at the
// tap for chooseItem to judge.
bool Pilot::pickUp(CharacterSystem& c, double now) {
  if (horizontalDistance(c.transform().position(), *item_) >= 1.5f) return false;
  hands_.stick({});
  if (now - lastInteract_ > 1) {
    hands_.tap(4);
    lastInteract_ = now;
    pressedAt_ = *item_;
    auto* inv = c.getComponent<CharacterInventory>();
    pressedCount_ = inv ? inv->UpdateCount.get() : -1;
  }
  return true;
}

// Returns the nearest landed crate that has not been offered yet, within item sight range and the
// inner 0.7 of the zone. Distance alone decides here; no ray is cast.
std::optional<vec3> Pilot::chooseCrate(CharacterSystem& c, const BattleRoyaleGamePlay& br) {
  vec3 here = c.transform().position();
  auto seenOffered = [&](SceneObject& crate) {
    for (const Ref<SceneObject>& o : cratesOffered_)
      if (o.get() == &crate) return true;
    return false;
  };
  std::optional<vec3> best;
  float bestDistance = kItemSightRange;
  auto consider = [&](SceneObject& crate, bool landed, bool offered) {
    // An offer is recorded wherever it is noticed, so the crate stays off the list even after its
    // flag goes back to false.
    if (offered && !seenOffered(crate)) cratesOffered_.emplace_back(&crate);
    if (!landed || offered || seenOffered(crate)) return;
    vec3 at = crate.transform.position();
    float d = horizontalDistance(here, at);
    if (br.Radius > 0 && horizontalDistance(at, br.CentreArea) > br.Radius * 0.7f) return;
    if (d < kCrateGiveUp) {
      cratesOffered_.emplace_back(&crate);  // stands at it and nothing was offered: not for this player
      return;
    }
    if (d < bestDistance) best = at, bestDistance = d;
  };
  // Both kinds of crate go through the same rules and share best and bestDistance, so the nearer
  // one wins whatever its kind.
  for (AirDrop* a : world_.findObjectsOfType<AirDrop>()) consider(a->object(), a->landed(), a->unpackaged);
  for (FlyDropMgr* f : world_.findObjectsOfType<FlyDropMgr>()) consider(f->object(), f->statCheck, f->isOpen);
  return best;
}

// Returns the nearest living character whose chest is in plain view, or null. bestDistance starts
// at the range and shrinks with each find, so farther characters are dropped before a ray is spent
// on them.
CharacterSystem* Pilot::visibleEnemy(CharacterSystem& c, vec3 eye, float range) {
  CharacterSystem* best = nullptr;
  float bestDistance = range;
  SceneObject* self = c.object().root();
  PhysicsSystem& physics = valkor::physics(world_);
  for (CharacterSystem* other : world_.findObjectsOfType<CharacterSystem>()) {
    if (other == &c || !other->IsAlive || other->HP == 0) continue;
    vec3 chest = other->transform().position() + vec3{0, 1.2f, 0};
    vec3 to = chest - eye;
    float d = to.magnitude();
    if (!(d < bestDistance) || d < 0.5f) continue;
    // The ray runs half a unit past the chest, so a body whose surface lies slightly behind that
    // point is still hit.
    physics.raycastAll(eye, to, d + 0.5f, kAllLayers, hits_);
    SceneObject* first = nullptr;
    for (const RaycastHit& h : hits_)
      if (h.object && h.object->root() != self) {
        first = h.object->root();
        break;
      }
    if (first != other->object().root()) continue;  // behind cover
    best = other;
    bestDistance = d;
  }
  return best;
}

// Returns true when the fight has taken this frame, and false when the caller may go on walking.
// firing_ mirrors the held trigger, so each way out of shooting releases button 2 and clears it
// together.
bool Pilot::fight(CharacterSystem& c, double now) {
  auto* inv = c.getComponent<CharacterInventory>();
  FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
  auto* weapon = held ? held->as<FPSWeaponEquipment>() : nullptr;
  SceneObject* pointer = c.RayPointer.get();
  auto stop = [&] {
    if (firing_) hands_.release(2);
    firing_ = false;
    enemy_ = nullptr;
    return false;
  };
  if (!pointer) return stop();
  vec3 eye = pointer->transform.position();
  // A throw under way ends before anything else (the grenade is in the hands meanwhile).
  if (throwStage_ != 0) {
    // The trigger is let go first, since throwAtCover taps the same button to throw.
    if (firing_) hands_.release(2);
    firing_ = false;
    if (throwAtCover(c, now, eye)) return true;
  }
  // Bare hands, a grenade or a gun without a round anywhere are no weapon to pick a fight with:
  // the pilot takes a gun that has rounds into its hands, or goes on with its walk.
  if (!weapon || weapon->InfinityAmmo || (weapon->Ammo < 1 && weapon->AmmoHave < 1)) {
    takeGun(c, now);
    return stop();
  }
  if (now >= nextLook_) {
    nextLook_ = now + 0.25;
    // Looks four times a second, no farther than the weapon's Distance but at least 3 units.
    CharacterSystem* seen = visibleEnemy(c, eye, std::max(weapon->Distance, 3.f));
    // An enemy that was in view and is still alive, but not seen now, has gone behind cover and
    // becomes the target for a grenade. Seeing anyone again drops that plan.
    if (!seen && enemy_ && enemy_->IsAlive) covered_ = enemy_;
    if (seen) covered_ = nullptr;
    enemy_ = seen;
  }
  CharacterSystem* e = enemy_.get();
  if (!e || !e->IsAlive) {
    if (throwAtCover(c, now, eye)) {
      if (firing_) hands_.release(2);
      firing_ = false;
      return true;
    }
    return stop();
  }
  hands_.stick({});
  // With an empty magazine the pilot stands and taps reload until the weapon reports reloading.
  // Returning true keeps the enemy, so shooting resumes once rounds are in.
  if (!weapon->InfinityAmmo && weapon->Ammo < 1) {
    if (firing_) hands_.release(2);
    firing_ = false;
    if (weapon->AmmoHave > 0 && !weapon->reloading) hands_.tap(7);
    return true;
  }
  vec3 to = e->transform().position() + vec3{0, 1.2f, 0} - eye;
  float want = std::atan2(to.x, to.z) * kRad2Deg;
  float error = deltaAngle(pointer->transform.eulerAngles().y, want);
  // A new correction waits until the last drag has played out. The view has not turned yet during
  // those frames, so the same error would otherwise be corrected several times over.
  if (std::abs(error) > 1 && !hands_.dragging()) hands_.drag({std::clamp(error / kDegreesPerPixel, -200.f, 200.f), 0});
  // Bursts: the trigger held for a short while, then let go, while the aim is on the enemy.
  bool onTarget = std::abs(error) < 4;
  // Losing the aim ends a burst early. The pause is counted from the release, and its random part
  // keeps the bursts from falling into a fixed beat. A weapon without HoldFire gets only a 0.05
  // second press.
  if (firing_ && (now >= burstUntil_ || !onTarget)) {
    hands_.release(2);
    firing_ = false;
    burstPause_ = now + 0.3 + random_.value() * 0.3;
  } else if (!firing_ && onTarget && now >= burstPause_) {
    hands_.press(2);
    firing_ = true;
    burstUntil_ = now + (weapon->HoldFire ? 0.4 + random_.value() * 0.4 : 0.05);
  }
  return true;
}

namespace {
// Farther than a throw carries from the eye (15 units a second, level), a grenade is not worth it.
constexpr float kGrenadeReach = 12;
// Between two throws, so that one grenade's blast is seen before the next.
constexpr double kGrenadeWait = 4;
}  // namespace

// Works through throwStage_: 0 aims and picks the grenade, 1 waits for it to reach the hands, 2
// waits for the throw to take one. Returns true while it needs the pilot to stay put, and false
// when the fight may move on.
bool Pilot::throwAtCover(CharacterSystem& c, double now, vec3 eye) {
  auto* inv = c.getComponent<CharacterInventory>();
  SceneObject* pointer = c.RayPointer.get();
  int count = 0;
  ItemStack grenade = inv ? throwable(*inv, &count) : nullptr;
  // Handled before the checks below because throwing the last grenade leaves `grenade` empty, and
  // giving up there would skip the wait. With 1 before the tap, a count of 0 ends the stage and
  // sets the next throw 4 seconds off; with no change, one second ends it as well.
  if (throwStage_ == 2) {
    // Fire was tapped: the throw took one (or it never came), and the wait begins.
    if (count >= grenadesBefore_ && now <= throwGiveUp_) return true;
    throwStage_ = 0;
    nextThrow_ = now + kGrenadeWait;
    return false;
  }
  CharacterSystem* e = covered_.get();
  auto giveUp = [&] {
    throwStage_ = 0;
    covered_ = nullptr;
    return false;
  };
  if (!e || !e->IsAlive || !pointer || !grenade) return giveUp();
  vec3 to = e->transform().position() - eye;
  to.y = 0;
  if (to.magnitude() > kGrenadeReach) return giveUp();
  if (throwStage_ == 1 && now > throwGiveUp_) return giveUp();  // the grenade never came into the hands
  hands_.stick({});
  // It holds its ground by the cover until the last blast has been seen.
  if (throwStage_ == 0 && now < nextThrow_) return true;
  float want = std::atan2(to.x, to.z) * kRad2Deg;
  float error = deltaAngle(pointer->transform.eulerAngles().y, want);
  if (std::abs(error) > 4 && !hands_.dragging()) hands_.drag({std::clamp(error / kDegreesPerPixel, -200.f, 200.f), 0});
  // inv is not null here: without an inventory there is no grenade, and giveUp has already
  // returned.
  FPSItemEquipment* held = inv->FPSEquipment.get();
  if (!held || !held->as<FPSItemThrow>()) {
    // Into the hands first: a tap on the shortcut that shows it.
    if (throwStage_ == 0) {
      std::optional<vec2> at = shortcutOf(world_, grenade.get());
      if (!at) return giveUp();
      hands_.tapAt(*at);
      throwStage_ = 1;
      // One second covers the switch and the rest of the aiming; past it the check above gives the
      // throw up.
      throwGiveUp_ = now + 1;
    }
    return true;
  }
  // Waits for the view to come within 4 degrees. The drag queued above needs later frames to take
  // effect, so the tap cannot follow in this one.
  if (std::abs(error) > 4) return true;
  hands_.tap(2);
  grenadesBefore_ = count;
  throwStage_ = 2;
  throwGiveUp_ = now + 1;
  return true;
}

// Taps the shortcut of the first gun that can still shoot. The result tells whether such a gun was
// found, even when the one-second wait held the tap back.
bool Pilot::takeGun(CharacterSystem& c, double now) {
  auto* inv = c.getComponent<CharacterInventory>();
  PlayerHUDCanvas* hud = Valkor::of(world_).Hud.get();
  GUIItemEquippedLoader* row = hud ? hud->Equipped.get() : nullptr;
  if (!inv || !row) return false;
  for (const Ref<EquippedShortcut>& s : row->Shortcuts) {
    ItemStack stack = s ? s->current() : nullptr;
    if (!stack || !stack->Item || stack->InUse || !stack->Item->ItemFPS) continue;
    auto* gun = stack->Item->ItemFPS->as<FPSWeaponEquipment>();
    if (!gun || gun->InfinityAmmo) continue;
    // A gun with a NumTag below 1 still qualifies if the inventory holds some of its ItemUsed.
    if (stack->NumTag < 1 && !(gun->ItemUsed && inv->GetItemNum(gun->ItemUsed.get()) > 0)) continue;
    if (now >= nextTake_) {
      std::optional<vec2> at = shortcutOf(world_, stack.get());
      if (!at) continue;
      hands_.tapAt(*at);
      nextTake_ = now + 1;
    }
    return true;
  }
  return false;
}

// ---- InputScript ----

namespace {
// The order of the names is the button numbering: "fire" and "2" both give 2. The pilot's own taps
// use the same numbers, 4 for interact and 7 for reload, so the list cannot be reordered.
std::optional<int> buttonFrom(const std::string& s) {
  static const char* names[] = {"jump", "fire", "zoom", "interact", "view", "sit", "reload", "inventory"};
  for (int i = 0; i < 8; ++i)
    if (s == names[i] || s == std::to_string(i + 1)) return i + 1;
  return std::nullopt;
}

// stof stops at the first character it cannot use, so the length check is what turns away "1.5x".
// It throws on text without a number or out of range, and the finite test rejects "inf" and "nan".
bool number(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}
}  // namespace

// Lines are gathered aside and moved to `out` only at the end, so a bad line returns false with
// `error` set and `out` as it was.
bool parseInputScript(const std::string& text, std::vector<InputLine>& out, std::string& error) {
  std::vector<InputLine> lines;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    // Blank and comment lines are counted too, so the number in an error matches the one an editor
    // shows.
    ++lineNo;
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = fmt::format("line {}: {}", lineNo, why);
      return false;
    };
    InputLine l;
    l.line = lineNo;
    float t = 0;
    if (!number(w[0], t) || t < 0) return fail("wants a time in seconds first, got \"" + w[0] + "\"");
    l.time = t;
    if (w.size() < 2) return fail("wants an action after the time");
    l.action = w[1];
    // The word count includes the time and the action: "2.5 drag 100 0" is four words, giving time
    // 2.5, x 100 and y 0.
    if (l.action == "stick" || l.action == "drag") {
      if (w.size() != 4 || !number(w[2], l.x) || !number(w[3], l.y))
        return fail(l.action + " wants two numbers");
    } else if (l.action == "press" || l.action == "release") {
      std::optional<int> b = w.size() == 3 ? buttonFrom(w[2]) : std::nullopt;
      if (!b) return fail(l.action + " wants a button: jump, fire, zoom, interact, view, sit, reload, inventory or 1-8");
      l.button = *b;
    } else if (l.action == "pointer-move" || l.action == "pointer-down" || l.action == "pointer-up") {
      if (w.size() != 4 || !number(w[2], l.x) || !number(w[3], l.y))
        return fail(l.action + " wants two numbers, the pointer's place in screen pixels");
    } else if (l.action == "pointer-drag") {
      if (w.size() != 7 || !number(w[2], l.x) || !number(w[3], l.y) || !number(w[4], l.x2) || !number(w[5], l.y2) ||
          !number(w[6], l.seconds) || l.seconds < 0)
        return fail("pointer-drag wants X1 Y1 X2 Y2 and the seconds it takes (0 or more)");
    } else if (l.action == "key") {
      std::optional<Key> k = w.size() == 3 ? keyFromName(w[2]) : std::nullopt;
      if (!k) return fail("key wants Escape, N, Return or LeftShift");
      l.key = *k;
    } else {
      return fail("unknown action \"" + l.action + "\"");
    }
    lines.push_back(l);
  }
  // InputScript plays from the front and stops at the first line not yet due, so it needs
  // ascending times. The stable sort keeps lines of equal time in file order, which matters for a
  // press and release at the same second.
  std::stable_sort(lines.begin(), lines.end(), [](const InputLine& a, const InputLine& b) { return a.time < b.time; });
  out = std::move(lines);
  return true;
}

bool loadInputScript(const std::string& path, std::vector<InputLine>& out, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return parseInputScript(ss.str(), out, error);
}

InputScript::InputScript(World& w, std::vector<InputLine> lines, std::string scene)
    : world_(w), hands_(w), lines_(std::move(lines)), scene_(std::move(scene)) {}

// Plays each line once, in the first frame at or after its time. Outside its scene no line starts,
// but gestures already begun still finish.
void InputScript::beforeFrame() {
  hands_.beforeFrame();
  if (world_.activeScene() != scene_) return;
  double now = world_.time().timeSinceLevelLoad;
  // A loop and not a single test, because several lines can fall due together: at 1.02 seconds,
  // lines for 1.00 and 1.01 both run. next_ only moves forward, so played lines do not repeat if
  // the level clock starts over.
  while (next_ < lines_.size() && lines_[next_].time <= now) {
    const InputLine& l = lines_[next_++];
    if (l.action == "stick") hands_.stick({l.x, l.y});
    else if (l.action == "press") hands_.press(l.button);
    else if (l.action == "release") hands_.release(l.button);
    else if (l.action == "drag") hands_.drag({l.x, l.y});
    else if (l.action == "key") hands_.key(l.key);
    else if (l.action == "pointer-move") hands_.pointerMove({l.x, l.y});
    else if (l.action == "pointer-down") hands_.pointerDown({l.x, l.y});
    else if (l.action == "pointer-up") hands_.pointerUp({l.x, l.y});
    else if (l.action == "pointer-drag") hands_.pointerDrag({l.x, l.y}, {l.x2, l.y2}, l.seconds);
  }
}

// ---- PositionTrace ----

void PositionTrace::afterFrame() {
  if (world_.activeScene() != content::kBattleScene) return;
  PlayerManager* pm = Valkor::of(world_).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  if (!c) return;
  long second = static_cast<long>(std::floor(world_.time().timeSinceLevelLoad));
  // One line per game second, from the first frame that falls in it: frames at 12.98, 13.02 and
  // 13.04 report at 13.02 and skip 13.04. Without a character lastSecond_ is left alone, so the
  // report comes as soon as there is one.
  if (second == lastSecond_) return;
  lastSecond_ = second;
  vec3 p = c->transform().position();
  if (out_)
    out_(fmt::format("[{:7.2f}] position player ({:.1f}, {:.1f}, {:.1f})", world_.time().timeSinceLevelLoad, p.x, p.y, p.z));
}

}  // namespace valkor

#include <CLI/CLI.hpp>

#include "run_loop.h"

namespace valkor {

// Without withPilot the --pilot option is not offered and `pilot` keeps the value it has.
void PilotOptions::add(CLI::App& cmd, bool withPilot) {
  if (withPilot)
    cmd.add_option("--pilot", pilot, "who plays the local player: auto (walks, picks up, keeps to the zone) or none (idle)")
        ->check(CLI::IsMember({"auto", "none"}))
        ->capture_default_str();
  cmd.add_option("--input", input,
                 "scripted input instead of the pilot, one a line: \"<seconds> stick X Y\", \"press|release <button>\", "
                 "\"drag DX DY\", \"key Escape|N|Return|LeftShift\", \"pointer-move|pointer-down|pointer-up X Y\", "
                 "\"pointer-drag X1 Y1 X2 Y2 SECONDS\"")
      ->check(CLI::ExistingFile);
  cmd.add_option("--trace", trace, "extra timeline lines: positions (the player's position once per game second)")
      ->check(CLI::IsMember({"positions"}));
}

PilotRun::PilotRun(World& w, const PilotOptions& o, uint64_t seed, std::string scene,
                   std::function<void(const std::string&)> out)
    : world_(w), options_(o), seed_(seed), scene_(std::move(scene)), out_(std::move(out)) {}

// A script takes precedence over the pilot, and never are both built, since they would drive the
// same fingers. On a script error nothing is created, and `error` says why.
bool PilotRun::start(std::string& error) {
  if (!options_.input.empty()) {
    std::vector<InputLine> lines;
    if (!loadInputScript(options_.input, lines, error)) {
      error = "input " + error;
      return false;
    }
    script_ = std::make_unique<InputScript>(world_, std::move(lines), scene_);
  } else if (options_.pilot != "none") {
    pilot_ = std::make_unique<Pilot>(world_, seed_);
  }
  if (options_.trace == "positions") trace_ = std::make_unique<PositionTrace>(world_, out_);
  return true;
}

// Spawns the local player for a scripted run, where no pilot acts. It is tried each frame until
// the scene is active and a local connector is ready, and asked_ then keeps it to a single
// request.
void PilotRun::askForCharacterStep() {
  if (asked_ || !askForCharacter || !script_ || world_.activeScene() != scene_) return;
  PlayerManager* pm = Valkor::of(world_).playerManager.get();
  if (!pm || pm->PlayingCharacter) return;
  // A local connector whose PlayerNetID is still -1 is passed over. asked_ stays false then, so
  // the next frame looks again.
  for (PlayerConnector* c : world_.findObjectsOfType<PlayerConnector>())
    if (c->isLocalPlayer() && c->PlayerNetID != -1) {
      WorldScope scope(world_);
      c->RequestSpawn(-1);
      asked_ = true;
      return;
    }
}

// The callbacks hold `this`, so the PilotRun must outlive the loop's use of them. They look at
// script_, pilot_ and trace_ when called, so a run that has not started simply does nothing.
void PilotRun::attach(RunLoop& loop) {
  loop.beforeFrame = [this] {
    askForCharacterStep();
    if (script_) script_->beforeFrame();
    if (pilot_) pilot_->beforeFrame();
  };
  loop.afterFrame = [this] {
    if (trace_) trace_->afterFrame();
  };
}

}  // namespace valkor
