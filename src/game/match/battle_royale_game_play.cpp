/*
 * Drives a match from the per-frame callback: first the gathering countdown, then, once
 * IsBattleStart is set, the safe zone. The server counts the living, advances the phases, deals
 * the zone damage and writes the synchronised values; each peer draws its own circles from those
 * values. A phase waits, closes the outer circle onto the safe circle, then picks a smaller circle
 * and announces its start by remote call. countAlive must run before the zone step, which damages
 * the characters it listed.
 */
#include "game/match/battle_royale_game_play.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/character/character_system.h"
#include "game/bots/enemy_spawner.h"
#include "game/core/create_random_chinese_name.h"
#include "game/ui/player_hud_canvas.h"
#include "game/bots/ai_character_shooter_nav.h"
#include "game/items/character_inventory.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/netgame/game_network.h"
#include "platform/services.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"
#include "game/world/character_driver.h"

namespace valkor {


// Only the target circle, the closing progress and the countdown are synchronised here. The
// starting circle, phase index and phase start time reach other peers through the two StartNewArea
// calls to clients.
void BattleRoyaleGamePlay::describeNet(NetOps<BattleRoyaleGamePlay>& n) {
  n.sync(VALKOR_SYNCED(BattleRoyaleGamePlay, CountdownToPlaneSync), 4);
  n.sync(VALKOR_SYNCED(BattleRoyaleGamePlay, CentreArea), 5);
  n.sync(VALKOR_SYNCED(BattleRoyaleGamePlay, Radius), 6);
  n.sync(VALKOR_SYNCED(BattleRoyaleGamePlay, LerpValue), 7);
  n.command(VALKOR_CALL(BattleRoyaleGamePlay, CmdStartNewArea), CallPolicy::ServerOnly());
  n.clientRpc(VALKOR_CALL(BattleRoyaleGamePlay, RpcStartNewArea));
  n.targetRpc(VALKOR_CALL(BattleRoyaleGamePlay, TargetStartNewArea));
}

// Nothing to do on a change: zoneStep reads LerpValue afresh each frame.
void BattleRoyaleGamePlay::OnLerpValue(float) {}

void BattleRoyaleGamePlay::onStart() {
  Valkor& v = Valkor::of(world());
  GameManager* gm = v.gameManager.get();
  PlayerHUDCanvas* hud = v.Hud.get();
  Prefs& prefs = *platform(world()).prefs;

  if (gm && isAloneMode(gm->modelstate)) {
    // Scales the waiting times in place, so running this twice would apply the factor twice. The
    // closing times stay as configured.
    float factor = ModeRules::zoneFactor(gm->modelstate, gm->BotMax);
    for (auto& area : DeadAreas) area.Time *= factor;
  }
  if (gm) gm->IsAutoSpawn = true;

  // Synchronised values are the server's: a client that joins during the battle keeps the state
  // it was sent.
  if (SceneObject* centre = world().find("CentreOfBattle")) {
    if (isServer()) CentreArea = centre->transform.position();
  } else {
    world().log().warning("There have no Centre of Battle object");
  }

  if (hud) hud->showgift = false;
  UnityCallSDK::shared().resetGame = false;
  IsBattleEnded = false;
  if (isServer()) IsBattleStart = false;
  if (hud) {
    setActive(hud->luckgift, true);
    tweens(world()).restart("narrow");
  }

  if (prefs.getInt("FirstPlay") != 0) {
    if (hud) {
      setActive(hud->allButtonsTip, false);
      setActive(hud->MoveBtn, true);
    }
  } else {
    UnityCallSDK::U3dCallFireBase("tutorial_begin", "");
    if (hud) {
      setActive(hud->MoveBtn, false);
      setActive(hud->allButtonsTip, true);
    }
    if (WriteStatus st = prefs.setInt("FirstPlay", 1); !st)
      world().log().error("FirstPlay could not be saved: " + st.reason);
  }
  if (hud) hud->noFirstDie = false;

  UnityCallSDK::U3dCallFireBase("level_begin", "0", {"0"});
  if (const ModeRule* rule = gm ? ModeRules::of(gm->modelstate) : nullptr)
    UnityCallSDK::U3dCallFireBase(rule->beginEvent, std::to_string(gm->BotMax + 1),
                                  {std::string(rule->difficultyWord)});

  auto& sdk = UnityCallSDK::shared();
  sdk.startTime = platform(world()).wallClock->localNowText();
  sdk.beginTimer = true;

  // Start of the gathering countdown, in scene time; gathering measures CountdownToPlane from
  // here.
  timeTmp = static_cast<float>(world().time().timeSinceLevelLoad);
  NetworkGameplayManager::onStart();
}

void BattleRoyaleGamePlay::countAlive() {
  // The characters are listed again only when the world's components changed (a character came or
  // went); their tags, activity and life are looked at every time. The list keeps creation order.
  World& w = world();
  if (charactersAt_ != w.componentsGeneration()) {
    w.findObjectsOfType(characters_, true);
    // An object's first character speaks for it, as getComponent answers.
    std::erase_if(characters_, [](CharacterSystem* c) { return c->object().getComponent<CharacterSystem>() != c; });
    charactersAt_ = w.componentsGeneration();
  }
  allPlayer.clear();
  playerCharacters_.clear();
  for (CharacterSystem* c : characters_) {
    SceneObject& o = c->object();
    // A character leaving the world, untagged or inactive counts neither as alive nor as a target
    // for the zone damage.
    if (c->destroying() || o.tag != "Player" || !o.activeInHierarchy()) continue;
    allPlayer.push_back(&o);
    playerCharacters_.push_back(c);
  }
  int count = 0;
  int last = -1;
  // The buffers keep their capacity and the known names move over: a steady count allocates nothing.
  std::vector<std::pair<Ref<CharacterSystem>, std::string>>& alive = aliveNow_;
  alive.clear();
  size_t cursor = 0;  // both lists keep creation order: a name already known is taken over
  for (size_t i = 0; i < playerCharacters_.size(); ++i) {
    CharacterSystem* c = playerCharacters_[i];
    if (c->IsAlive) {
      ++count;
      last = static_cast<int>(i);
      // Before the battle no names are kept, so a death during the gathering gets no placing.
      if (!IsBattleStart) continue;
      // The search starts behind the previous match, so the whole pass walks the old list about
      // once. Entries it passes over belong to characters that are no longer counted.
      size_t j = cursor;
      while (j < aliveBefore_.size() && aliveBefore_[j].first.get() != c) ++j;
      if (j < aliveBefore_.size()) {
        // The moved-out name is not read again: the report below takes only entries whose
        // character is dead or gone.
        alive.emplace_back(c, std::move(aliveBefore_[j].second));
        cursor = j + 1;
      } else {
        alive.emplace_back(c, c->timelineName());
      }
    }
  }
  PlayersAlive = count;
  // The placing of everyone who fell since the last count: those still alive, plus one.
  for (auto& [ref, name] : aliveBefore_) {
    CharacterSystem* c = ref.get();
    // Everyone who fell between two counts shares a placing: if ten lived and three fell, count is
    // 7 and all three are placed 8.
    if (!c || !c->IsAlive) timeline(world(), events::Death{name, count + 1});
  }
  aliveBefore_.swap(alive);
  // Also true when the last characters fall together; last is then -1 and the battle ends without
  // a PlayerWin call.
  if (IsBattleStart && !IsBattleEnded && count <= 1) {
    std::string winner;
    if (last >= 0) {
      CharacterSystem* c = playerCharacters_[last];
      if (c) winner = c->timelineName();
      // PlayerWin goes to the winner's own connection, and only for a NetID other than -1.
      if (c && c->NetID != -1) PlayerWin(c->connectionToClient());
    }
    IsBattleEnded = true;
    timeline(world(), events::BattleEnd{winner});
  }
}

vec3 BattleRoyaleGamePlay::GetArea(vec3 pos, float radius) {
  vec2 d = world().random().insideUnitCircle() * radius;
  return pos + vec3{d.x, 0, d.y};
}

void BattleRoyaleGamePlay::CmdStartNewArea(vec3 position, vec3 scale, int index) {
  rpc(&BattleRoyaleGamePlay::RpcStartNewArea, position, scale, index);
}

void BattleRoyaleGamePlay::RpcStartNewArea(vec3 position, vec3 scale, int index) { startArea(position, scale, index, 0); }

void BattleRoyaleGamePlay::TargetStartNewArea(vec3 position, vec3 scale, int index, float elapsed) {
  startArea(position, scale, index, elapsed);
}

void BattleRoyaleGamePlay::onConnectionReady(NetConnection& conn) {
  // The host's own connection is skipped, since the state to be sent already lives in this object.
  if (!isServer() || !IsBattleStart || conn.isLocal) return;
  // Sends a duration, not a time stamp, because the game clocks of two peers need not agree.
  float elapsed = static_cast<float>(world().time().time) - timeAreaTmp;
  target(&conn, &BattleRoyaleGamePlay::TargetStartNewArea, positionTmp, scaleTmp, currentArea, elapsed);
}

void BattleRoyaleGamePlay::startArea(vec3 position, vec3 scale, int index, float elapsed) {
  // A negative or non-finite duration would put the phase start in the future or make it unusable,
  // so it counts as a phase that starts now.
  if (!std::isfinite(elapsed) || elapsed < 0) elapsed = 0;
  // Translates the phase start into the local clock. With 30 seconds elapsed and a local time of
  // 12 the start becomes -18, so a phase with a Time of 60 still shows 30 seconds left.
  timeAreaTmp = static_cast<float>(world().time().time) - elapsed;
  positionTmp = position;
  scaleTmp = scale;
  currentArea = index;
  // The circle may not exist yet on a peer that has just joined; the stored values then take
  // effect once zoneStep has created it.
  if (lastDeadArea) {
    lastDeadArea->transform.setPosition(positionTmp);
    lastDeadArea->transform.localScale = scaleTmp;
  }
}

float BattleRoyaleGamePlay::GetTimeToNextArea() const {
  // Also keeps the index inside DeadAreas, whose length bounds the phases.
  if (currentArea < 1 || currentArea >= static_cast<int>(DeadAreas.size())) return 0;
  float left = DeadAreas[static_cast<size_t>(currentArea)].Time - (static_cast<float>(world().time().time) - timeAreaTmp);
  return left > 0 ? left : 0;
}

// Scale is a diameter: radius 50 gives 100 in x and z, and damageUpdate halves x to get the radius
// back. The height comes from the SafeArea template, not the spawned circle, so repeated calls do
// not make it grow.
vec3 BattleRoyaleGamePlay::circleScale(float radius) const {
  float y = SafeArea ? SafeArea->transform.localScale.y : 1.f;
  return {2 * radius, 2 * y, 2 * radius};
}

void BattleRoyaleGamePlay::damageUpdate() {
  float now = static_cast<float>(world().time().time);
  // At most one tick per second, however high the frame rate.
  if (now < dmTimeTmp + 1) return;
  SceneObject* boundary = lastDeadArea.get();
  // The boundary is hidden until phase 1, so phase 0 hurts nobody.
  if (boundary && boundary->activeSelf()) {
    float half = boundary->transform.localScale.x / 2;
    vec3 centre = boundary->transform.position();
    HitLines& lines = hitLines(world());
    // Silences the single hit lines while the loop runs; the hits are summed into one timeline
    // line below. It must be switched back afterwards, or later hits would stay unreported.
    lines.quiet = true;
    lines.hits = 0;
    // These are plain pointers, valid because countAlive rebuilt the list at the start of this
    // server frame.
    for (SceneObject* o : allPlayer) {
      auto* c = o ? o->getComponent<CharacterSystem>() : nullptr;
      if (!c || !c->IsAlive) continue;
      if (distance(o->transform.position(), centre) > half) {
        // Marks the damage as the zone's, with no attacker, for as long as the scope lives.
        DamageSourceScope source(world(), nullptr, DamageCause::Zone);
        c->ApplyDamage(currentAreaDamage, vec3::up(), -1, 0);
      }
    }
    lines.quiet = false;
    if (lines.hits > 0) timeline(world(), "zone", fmt::format("damage {} outside -{}", lines.hits, int(currentAreaDamage)));
  }
  dmTimeTmp = now;
}

void BattleRoyaleGamePlay::zoneVisuals() {
  // Created on first use, on clients as well as on the server, since neither circle is spawned
  // over the network.
  if (!safeArea && SafeArea) safeArea = world().instantiate(*SafeArea, vec3::zero(), quat::identity());
  if (!lastDeadArea && DeadArea) lastDeadArea = world().instantiate(*DeadArea, vec3::zero(), quat::identity());
  // Phase 0 is the wait before any zone exists, so both circles stay hidden until currentArea
  // reaches 1.
  for (SceneObject* o : {safeArea.get(), lastDeadArea.get()})
    if (o && o->activeSelf() != (currentArea > 0)) o->setActive(currentArea > 0);
}

void BattleRoyaleGamePlay::zoneStep() {
  zoneVisuals();
  if (isServer() && currentArea < static_cast<int>(DeadAreas.size())) {
    const valkor::DeadArea& P = DeadAreas[static_cast<size_t>(currentArea)];
    float now = static_cast<float>(world().time().time);
    float lerpValue = 0;
    // Set before damageUpdate runs below, so a tick uses the damage of the phase handled in this
    // frame.
    currentAreaDamage = P.Damage;
    Radius = P.Radius;
    if (now >= timeAreaTmp + P.Time) {
      // Latches the moment the closing began; without the flag the start would move along with
      // every frame and the circle would never close.
      if (!isEscape) {
        timeEscapeTmp = now;
        isEscape = true;
      }
      // A phase without closing time is closed at once, never divided by zero.
      if (currentArea > 0)
        lerpValue = P.EscapeTime > 0 ? std::clamp(1 - (timeEscapeTmp + P.EscapeTime - now) / P.EscapeTime, 0.f, 1.f) : 1.f;
      if (now > timeEscapeTmp + P.EscapeTime || P.EscapeTime <= 0) {
        // The safe circle just reached becomes the starting circle of the next phase. This has to
        // happen before CentreArea is replaced below.
        if (lastDeadArea) {
          positionTmp = CentreArea;
          scaleTmp = circleScale(Radius);
        }
        if (currentArea >= static_cast<int>(DeadAreas.size()) - 1) {
          // The last circle has closed: only the advance stops; the damage tick, the visuals and
          // the base step go on, so the final circle keeps its bite and the match can end.
          if (!finalClosed_) timeline(world(), "zone", "final circle closed");
          finalClosed_ = true;
        } else {
          // Re-arms the latch, restarts the waiting time and resets the progress together; a
          // leftover progress of 1 would make the outer circle jump onto the new safe circle.
          isEscape = false;
          currentArea += 1;
          timeAreaTmp = now;
          lerpValue = 0;
          const valkor::DeadArea& next = DeadAreas[static_cast<size_t>(currentArea)];
          // Limiting the offset to the difference of the radii keeps the new circle inside the old
          // one: from 500 to 200 the centre moves at most 300, and 300 + 200 = 500.
          CentreArea = GetArea(CentreArea, Radius - next.Radius);
          timeline(world(), "zone", fmt::format("phase {} centre ({:.1f}, {:.1f}) radius {:g}", currentArea, CentreArea->x,
                                       CentreArea->z, next.Radius));
          // Clients receive the new target through the synchronised values, but the circle to
          // shrink from only through this call.
          command(&BattleRoyaleGamePlay::CmdStartNewArea, positionTmp, scaleTmp, currentArea);
          if (PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get()) {
            hud->count += 1;
            if (!hud->packageBtn || !hud->packageBtn->activeInHierarchy())
              UnityCallSDK::U3dCallFireBase("Event_Show_FlyBtn", "");
            hud->ShowPackage();
          }
          if (next.AirDrop) SpawnPlane(true, CentreArea);
        }
      }
    } else {
      float remaining = timeAreaTmp + P.Time - now;
      // Within the last minute of waiting, announces at most every ten seconds. Rounding up makes
      // 49.2 seconds read as 50.
      if (remaining < 60 && now >= broadcastTimpTmp + 10) {
        Broadcast(fmt::format("{} seconds until the safe zone Narrows", static_cast<int>(std::ceil(remaining))), 3);
        broadcastTimpTmp = now;
      }
    }
    // Written once per frame after all branches, so it is 0 throughout the waiting time.
    LerpValue = lerpValue;
  }
  if (isServer()) damageUpdate();
  if (safeArea && lastDeadArea) {
    safeArea->transform.setPosition(CentreArea);
    safeArea->transform.localScale = circleScale(Radius);
    // Every peer draws from here on. The outer circle is blended from the stored start, not from
    // its present place, so a given progress always gives the same circle: at 0.25 it has gone a
    // quarter of the way.
    float t = std::clamp(LerpValue.get(), 0.f, 1.f);
    lastDeadArea->transform.setPosition(lerp(positionTmp, safeArea->transform.position(), t));
    lastDeadArea->transform.localScale = lerp(scaleTmp, safeArea->transform.localScale, t);
  }
}

void BattleRoyaleGamePlay::gathering() {
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  if (hud && hud->CountdownText) {
    if (CountdownToPlaneSync < 1) {
      hud->CountdownText->setText("");
    } else {
      hud->CountdownText->setText(std::to_string(CountdownToPlaneSync.get()));
      if (CountdownToPlaneSync > 1) {
        // Re-arms the last-second offer while the countdown is above 1; at exactly 1 it then runs
        // in one frame only.
        isRes = false;
      } else if (!isRes) {
        if (CallAdsMgr* ads = CallAdsMgr::Instance()) ads->AddId({"121", 3});
        hud->ShowADWeapon();
        isRes = true;
        hud->ShowInfoText("Fight now! The last chance to get a gun！");
      }
    }
  }
  if (hud) {
    setActive(hud->outPlanebtn, false);
    hud->BroadcastingText("Gather the gear as soon as possible. We still have time to go", 0.5f);
  }
  if (!isServer()) return;
  // In single precision like timeTmp, so that the first frame reads exactly CountdownToPlane.
  float sceneTime = static_cast<float>(world().time().timeSinceLevelLoad);
  // With timeTmp 2, CountdownToPlane 10 and scene time 5.5, 6.5 is left and 6 is shown. The text
  // goes blank during the last fraction of a second.
  CountdownToPlaneSync = static_cast<int>(std::trunc(timeTmp + CountdownToPlane - sceneTime));
  if (sceneTime > timeTmp + CountdownToPlane) {
    if (hud) {
      hud->showgifttip = false;
      setActive(hud->luckgift, false);
    }
    // The plane must exist before getInThePlane below, which searches the world for it.
    SpawnPlane(false, vec3::zero());
    isEscape = false;
    timeAreaTmp = static_cast<float>(world().time().time);
    // From the next frame on, onFrame runs zoneStep instead of this method, so the start happens
    // once.
    IsBattleStart = true;
    if (GameManager* gm = Valkor::of(world()).gameManager.get()) gm->IsBattleStart = true;
    IsBattleEnded = false;
    timeline(world(), events::BattleStart{});
    getInThePlane();
  }
}

void BattleRoyaleGamePlay::SpawnPlane(bool drop, vec3 passingTo) {
  auto* spawner = world().findObjectOfType<AirplaneSpawner>();
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (!AirplaneObject || !spawner || !net) return;
  SceneObject* plane = net->RequestSpawnObject(AirplaneObject.get(), spawner->SpawnPoint(), quat::identity());
  if (!plane) return;
  world().log().info("Spawn plane");
  vec3 p = plane->transform.position();
  // Aims at the target at the plane's own height, so the nose stays level.
  plane->transform.lookAt({passingTo.x, p.y, passingTo.z});
  if (auto* a = plane->getComponent<Airplane>()) {
    // The same object serves as transport and supply plane; this flag tells them apart.
    a->DropSupply = drop;
    a->dropPos = {passingTo.x, 0, passingTo.z};
  }
  timeline(world(), "plane", fmt::format("{} from ({:.0f}, {:.0f}, {:.0f}) towards ({:.0f}, {:.0f})", drop ? "supply" : "transport",
                                p.x, p.y, p.z, passingTo.x, passingTo.z));
}

void BattleRoyaleGamePlay::SpawnAI() {
  if (!isServer()) return;
  auto* spawner = world().findObjectOfType<EnemySpawner>();
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!spawner || !gm) return;
  spawner->MaxObject = gm->BotNumber;
  AIs.clear();
  for (int i = 0; i < gm->BotNumber; ++i) AIs.emplace_back(spawner->Spawn());
  for (auto& bot : AIs) {
    SceneObject* o = bot.get();
    auto* nav = o ? o->getComponent<AICharacterShooterNav>() : nullptr;
    // A spawn that failed or has no navigator keeps its place in AIs but gets no name and no
    // timeline entry.
    if (!nav) continue;
    nav->Name = CreateRandomChineseName::GetChinessName(world().random());
    // Bots hold their fire until EquipItemAI has handed out their starter items.
    nav->Fighting = false;
    if (auto* c = o->getComponent<CharacterSystem>()) c->UserName = nav->Name;
    timeline(world(), events::BotSpawned{nav->Name});
  }
}

void BattleRoyaleGamePlay::EquipItemAI() {
  // Works once per match controller: alreadyEquip is not reset, so later calls hand out nothing.
  if (!isServer() || alreadyEquip) return;
  alreadyEquip = true;
  for (auto& bot : AIs)
    if (SceneObject* o = bot.get())
      if (auto* nav = o->getComponent<AICharacterShooterNav>()) {
        if (auto* inv = o->getComponent<CharacterInventory>()) inv->HandOutStarterItems();
        nav->Fighting = true;
      }
}

void BattleRoyaleGamePlay::getInThePlane() {
  auto* plane = world().findObjectOfType<Airplane>();
  // Bots come first so that those tagged "Player" are in the list below and get seats. They are
  // spawned even when no plane is found.
  SpawnAI();
  if (!plane) return;
  auto everyone = world().findObjectsWithTag("Player");
  PlayersAliveMax = static_cast<int>(everyone.size());
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  int seated = 0;
  for (SceneObject* o : everyone) {
    // Asked anew for each character, since the seating below takes a seat. A negative answer
    // leaves the character unseated, and only the timeline count shows it.
    int seat = plane->FindFreeSeat();
    if (hud) {
      setActive(hud->allButtons, false);
      if (hud->IsPanelOpened("Map") && hud->TogglePanelByName("Map")) hud->TogglePanelByName("Map");
      setActive(hud->fireBtn, false);
      setActive(hud->MoveBtn, false);
      setActive(hud->outPlanebtn, true);
    }
    auto* driver = o->getComponent<CharacterDriver>();
    auto* c = o->getComponent<CharacterSystem>();
    if (driver && seat >= 0 && plane->SeatPassenger(seat, *driver, c ? c->UserID.get() : std::string())) ++seated;
  }
  timeline(world(), "plane", fmt::format("boarded {} of {}", seated, everyone.size()));
}

void BattleRoyaleGamePlay::onFrame() {
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  // The text is set before the count, so on the server it shows the previous frame's number.
  if (hud && hud->AliveText) hud->AliveText->setText(std::to_string(PlayersAlive.get()) + " Alive");
  // Runs before the zone step, so deaths from this frame's zone damage are placed in the next
  // frame.
  if (isServer()) countAlive();
  if (IsBattleStart)
    zoneStep();
  else
    gathering();
  NetworkGameplayManager::onFrame();
}

}  // namespace valkor
