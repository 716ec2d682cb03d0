#include "game/character/damage_manager.h"

#include "game/character/damage_exchanges.h"

#include <fmt/format.h>

#include "game/core/timeline.h"
#include "game/core/valkor.h"
#include "game/match/battle_royale_game_play.h"
#include "engine/audio_source.h"
#include "engine/ui_text.h"
#include "game/match/players_manager.h"
#include "game/core/rich_text.h"
#include "game/ui/pause_holds.h"
#include "game/ui/text_3d.h"
#include "game/ui/player_hud_canvas.h"
#include "game/core/game_manager.h"
#include "game/core/mode_rules.h"
#include "game/match/network_gameplay_manager.h"
#include "game/character/presentation.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/character/character_system.h"
#include "game/items/character_inventory.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_item_equipment.h"

namespace valkor {

void DamageManager::describeNet(NetOps<DamageManager>& n) {
  n.sync(VALKOR_SYNCED(DamageManager, HP), 0);
  n.sync(VALKOR_SYNCED(DamageManager, Team), 1);
  n.sync(VALKOR_SYNCED(DamageManager, NetID), 2);
  n.sync(VALKOR_SYNCED(DamageManager, UserID), 3);
  n.sync(VALKOR_SYNCED(DamageManager, UserName), 4);
  n.sync(VALKOR_SYNCED(DamageManager, LastHitByID), 5);
  n.command(VALKOR_CALL(DamageManager, CmdOnDead), CallPolicy::ServerOnly());
  n.clientRpc(VALKOR_CALL(DamageManager, RpcODead));
  n.command(VALKOR_CALL(DamageManager, CmdRespawn));
  n.clientRpc(VALKOR_CALL(DamageManager, RpcRespawn));
  n.command(VALKOR_CALL(DamageManager, CmdGetAuthorized), CallPolicy::ServerOnly());
}

void DamageManager::describe(Ops<DamageManager>& ops) {
  ops.message("OnHit", &DamageManager::DirectDamage);
  ops.message("DirectDamage", &DamageManager::DirectDamage);
}

std::string DamageManager::timelineName() const { return object().name; }

HitLines& hitLines(World& w) { return w.state<HitLines>(); }

std::string DamageManager::killerName(int id) const {
  if (id == -1) return "-1";
  if (NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get())
    if (PlayersManager* list = match->playersManager.get()) {
      std::string name = list->GetPlayerData(id).Name;
      if (!name.empty()) return name;
    }
  return std::to_string(id);
}

std::string DamageRecord::printed() const {
  if (cause == DamageCause::Zone) return "zone";
  if (cause == DamageCause::None || name.empty()) return {};
  return quote(name);
}

namespace {
void reportHit(const DamageManager& d, int lost, int hp) {
  HitLines& lines = hitLines(d.world());
  std::string name = d.timelineName();
  if (lines.quiet && name != "player" && hp > 0) {
    ++lines.hits;
    return;
  }
  if (lines.quiet) ++lines.hits;
  timeline(d.world(), events::Hit{name, lost, hp, d.lastDamage.printed()});
}
}  // namespace

void DamageManager::onStart() {
  DamageExchanges::of(world());  // the world's record is made now, not at the first hit of a fight
  if (NameTag) {
    SceneObject* tag = world().instantiate(*NameTag, vec3{0, 2.1f, 0}, quat::identity(), &object());
    // A name shows as it is written, never as markup.
    if (auto* t3 = tag->getComponentInChildren<Text3D>(true))
      t3->SetText(escapeRichText(UserName.get()));
    else if (auto* t = tag->getComponentInChildren<Text>(true))
      t->setText(escapeRichText(UserName.get()));
    nameTag = tag;
  }
  hpBefore_ = HP;
}

void DamageManager::onStartClient() {
  hpBefore_ = HP;
  if (HP == 0) SetEnable(false);
}

void DamageManager::onFrame() {
  if (HP > HPmax) HP = HPmax;
}

void DamageManager::onDestroy() {
  if (!isQuitting) OnDestroyed();
}

void DamageManager::DirectDamage(DamagePackage pack) { ApplyDamage(pack.Damage, pack.Direction, pack.ID, pack.Team); }

void DamageManager::ApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team) {
  directionHit = direction;
  DoApplyDamage(damage, direction, attackerID, team);
  if (!SoundPain.empty())
    if (auto* audio = getComponent<AudioSource>())
      audio->playOneShot(SoundPain[static_cast<size_t>(world().random().range(0, static_cast<int>(SoundPain.size())))], 1.f);
}

namespace {
// The most one hit may take from the player's character, by difficulty; none for other states.
// The object name of the local playing character's first-person equipment; empty when there is none.
std::string heldEquipmentName(World& w) {
  PlayerManager* pm = Valkor::of(w).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
  return held ? held->object().name : std::string();
}
}  // namespace

void DamageManager::DoApplyDamage(uint8_t damage, vec3 direction, int attackerID, uint8_t team) {
  if (!isServer()) return;
  if (HPmax == 100)
    if (GameManager* gm = Valkor::of(world()).gameManager.get())
      if (std::optional<int> cap = ModeRules::perHitCap(gm->modelstate))
        damage = static_cast<uint8_t>(std::min<int>(damage, *cap));
  lastHP = HP;
  directionHit = direction;
  if (team != 0 && team == Team) return;
  if (HP == 0) return;
  DamageExchanges::of(world()).note(attackerID, object(), world().time().time);
  if (const DamageSource& source = DamageSource::of(world()); source.cause != DamageCause::None) {
    lastDamage.cause = source.cause;
    lastDamage.by = source.by;
    lastDamage.name.clear();
    if (source.by)
      if (auto* attacker = source.by->getComponent<DamageManager>()) lastDamage.name = attacker->timelineName();
  } else {
    lastDamage = {};
  }
  if (damage < HP) {
    HP = static_cast<uint8_t>(HP - damage);
    reportHit(*this, damage, HP);
    return;
  }
  if (NetID == -1) {
    uint8_t before = HP;
    HP = 0;
    LastHitByID = attackerID;
    reportHit(*this, before, 0);
    if (attackerID != -1) UnityCallSDK::U3dCallFireBase("kill_weapon", heldEquipmentName(world()));
    command(&DamageManager::CmdOnDead, LastHitByID.get(), NetID.get(), std::string("Kill"));
    return;
  }
  if (attackerID != -1) return;  // a hit from a player id never kills a human player
  // The first death paused the match on the revive offer: the pellets and shots still arriving in
  // that frame find the match decided and neither die again nor open the offer a second time.
  if (PauseHolds::of(world()).held("lose")) return;
  world().log().info("武器名称" + heldEquipmentName(world()));
  PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
  // The revive pause belongs to the device whose player died: any other human dies at once, and
  // its own device makes the revive offer. Only battle royale offers a revive: in the other modes
  // the death is real and the team menu is the way back.
  bool revives = dynamic_cast<BattleRoyaleGamePlay*>(Valkor::of(world()).NetworkGameplay.get()) != nullptr;
  if (!localPlayersOwn() || (hud && hud->noFirstDie) || !revives) {
    uint8_t before = HP;
    HP = 0;
    LastHitByID = -1;
    reportHit(*this, before, 0);
    command(&DamageManager::CmdOnDead, -1, NetID.get(), std::string("Kill"));
    return;
  }
  // The first death of the match: the character stays as it is, the match pauses on the revive
  // offer.
  LastHitByID = -1;
  reportHit(*this, 0, HP);
  command(&DamageManager::CmdOnDead, -1, NetID.get(), std::string("Kill"));
  PauseHolds::of(world()).hold(world(), "lose");
  if (hud) {
    hud->OpenPanelByName("Lose");
  }
}

bool DamageManager::localPlayersOwn() const {
  if (!isClient()) return false;
  if (NetConnection* owner = connectionToClient()) return owner->isLocal;
  GameManager* gm = Valkor::of(world()).gameManager.get();
  return gm && !UserID->empty() && UserID.get() == gm->UserID;
}

void DamageManager::CmdOnDead(int killer, int me, std::string killtype) {
  rpc(&DamageManager::RpcODead, killer, me, killtype);
}

void DamageManager::RpcODead(int killer, int me, std::string killtype) {
  std::string by = isServer() && killer == -1 ? lastDamage.printed() : std::string();
  timeline(world(), events::Kill{killer, killer == -1 ? std::string() : killerName(killer), timelineName(), by});
  if (me == -1) {
    OnThisThingDead();
    OnKilled(killer, -1, killtype);
  } else {
    OnKilled(killer, me, killtype);
  }
  // The network removes the copies. A player paused on the revive offer is still alive and stays.
  if (DestroyOnDead && isServer() && HP == 0) world().destroy(&object(), DestroyDelay);
}

void DamageManager::OnKilled(int, int, std::string) {}

void DamageManager::OnRespawn(int) { alreadyDead = false; }

void DamageManager::OnDeadBodySpawned(SceneObject*) {}

void DamageManager::ReSpawn(int spawner) { ReSpawn(Team.get(), spawner); }

void DamageManager::ReSpawn(uint8_t team, int spawner) { command(&DamageManager::CmdRespawn, team, spawner); }

void DamageManager::CmdRespawn(uint8_t team, int spawner) {
  if (commandSender() && (IsAlive || !teamOffered(team))) {
    world().log().warning(fmt::format("refused a respawn of {}: {}", timelineName(),
                                      IsAlive ? "the character is alive" : "the mode offers no such team"));
    return;
  }
  HP = HPmax;
  Team = team;
  rpc(&DamageManager::RpcRespawn, team, spawner);
}

void DamageManager::RpcRespawn(uint8_t team, int spawner) {
  HP = HPmax;
  Team = team;
  OnRespawn(spawner);
}

void DamageManager::CmdGetAuthorized(int netID) { NetID = netID; }

void DamageManager::OnHPChanged(uint8_t hp) {
  if (hp == 0)
    SetEnable(false);
  else if (hp >= HPmax && !IsAlive)
    SetEnable(true);
  if (!IsAlive && lastHP != 0 && !alreadyDead) {
    spawnDeadBody();
    alreadyDead = true;
  }
  lastHP = hpBefore_;
  hpBefore_ = hp;
}

void DamageManager::SetEnable(bool enable) {
  IsAlive = enable;
  for (SceneObject* child : object().children()) child->setActive(enable);
  setRenderersAndCollidersEnabled(object(), enable);
  if (nameTag) nameTag->setActive(enable);
}

void DamageManager::spawnDeadBody() {
  if (isQuitting || !DeadReplacement) return;
  SceneObject* body = world().instantiate(*DeadReplacement, transform().position(), quat::identity());
  OnDeadBodySpawned(body);
  copyPose(object(), *body, directionHit);
  if (dieByLifeTime) DeadReplaceLifeTime = 3;
  world().destroy(body, DeadReplaceLifeTime);
}

}  // namespace valkor
