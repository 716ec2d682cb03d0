#include "game/character/character_system.h"

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "engine/utf8.h"
#include "game/core/game_manager.h"
#include "net/network_manager.h"
#include "game/bots/ai_manager.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"
#include "game/world/vehicle.h"
#include "game/core/rich_text.h"
#include "game/hud/chat_log.h"
#include "game/match/network_gameplay_manager.h"

namespace valkor {

void CharacterSystem::describeNet(NetOps<CharacterSystem>& n) {
  n.sync(VALKOR_SYNCED(CharacterSystem, CharacterKey), 6);
  n.sync(VALKOR_SYNCED(CharacterSystem, MovementIndex), 7);
  n.sync(VALKOR_SYNCED(CharacterSystem, positionSync), 8);
  n.sync(VALKOR_SYNCED(CharacterSystem, rotationYSync), 9);
  // On foot 0-2, falling 3, under the parachute 4.
  n.command(VALKOR_CALL(CharacterSystem, CmdChangeState), CallPolicy{},
            [](CharacterSystem&, const NetConnection&, uint8_t state) { return state <= 4; });
  n.clientRpc(VALKOR_CALL(CharacterSystem, RpcChangeState));
  n.command(VALKOR_CALL(CharacterSystem, CmdUpdateTransform), CallPolicy::Unreliable());
  n.command(VALKOR_CALL(CharacterSystem, CmdInteract));
  n.command(VALKOR_CALL(CharacterSystem, CmdReleaseParachute), CallPolicy::Rare());
  n.command(VALKOR_CALL(CharacterSystem, CmdOutVehicle), CallPolicy::Rare());
  n.command(VALKOR_CALL(CharacterSystem, CmdOnSpawned), CallPolicy::ServerOnly());
  n.clientRpc(VALKOR_CALL(CharacterSystem, RpcOnSpawned));
  CallPolicy chat;
  chat.stringCap = 4 * kChatLength + 64;  // markup to take out still fits; the server cuts the rest
  n.command(VALKOR_CALL(CharacterSystem, CmdSendMessage), chat);
  n.clientRpc(VALKOR_CALL(CharacterSystem, RpcGotMessage));
  // Shots travel per connection: the server sends each only where it is relevant.
  n.command(VALKOR_CALL(CharacterSystem, CmddoDamagebyItemIndex));
  n.targetRpc(VALKOR_CALL(CharacterSystem, RpcdoDamagebyItemIndex));
  n.command(VALKOR_CALL(CharacterSystem, CmdThrowByItemIndex));
}

std::string CharacterSystem::chatLine(std::string_view name, std::string_view body) {
  std::string text = stripRichText(body);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  text = std::string(utf8::prefixCodePoints(text, kChatLength));
  if (text.find_first_not_of(' ') == std::string::npos) return {};
  return "<color=yellow>" + escapeRichText(name) + " : </color>" + text;
}

void CharacterSystem::CmdSendMessage(std::string text) {
  std::string line = chatLine(UserName.get(), text);
  if (!line.empty()) rpc(&CharacterSystem::RpcGotMessage, line);
}

void CharacterSystem::RpcGotMessage(std::string text) {
  if (NetworkGameplayManager* match = Valkor::of(world()).NetworkGameplay.get())
    if (ChatLog* log = match->getComponent<ChatLog>()) log->AddLog(text);
}

void CharacterSystem::onCreate() {
  if (!animator) animator = getComponent<Animator>();
  if (!Motor) Motor = getComponent<CharacterMotor>();
  spdMovAtkMult = 1;
  // A client's copy keeps the values its spawn carried; the trip points start where it stands.
  NetIdentity* id = getComponent<NetIdentity>();
  if (id && id->spawnedByServer) {
    vec3 p = transform().position();
    positionLate = positionLastTrip = positionInterpolate = previousPosition = p;
    rotationInterpolate = transform().rotation();
    return;
  }
  resetSync(transform().position());
}

void CharacterSystem::resetSync(vec3 p) {
  positionSync = p;
  rotationYSync = transform().eulerAngles().y;
  positionSyncTmp = positionLate = positionLastTrip = positionInterpolate = previousPosition = p;
  rotationYSyncTmp = rotationYSync;
  rotationInterpolate = transform().rotation();
}

// Ownership decides, a claimed id only while nobody owns the character: the waiting-player chain
// spawns a player's character unowned (NetID 0) and finds it by its id. The server knows every
// owner; a client knows whether it owns the character, and that another connection does once the
// server has given the character its player's NetID.
bool CharacterSystem::computeIsMine() const {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!gm || NetID == -1) return false;
  bool claimed = UserID.get() == gm->UserID;
  if (isServer()) {
    NetIdentity* id = identity();
    NetConnection* local = net() ? net()->localConnection() : nullptr;
    if (id && id->ownerConnection >= 0) return local && id->ownerConnection == local->connectionId;
    return claimed;
  }
  if (hasAuthority()) return true;
  return NetID == 0 && claimed;
}

std::string CharacterSystem::timelineName() const {
  if (IsMine) return "player";
  if (!UserName->empty()) return UserName;
  return object().name;
}

void CharacterSystem::onFrame() {
  movementFrame();
  DamageManager::onFrame();
}

void CharacterSystem::ChangeState(uint8_t state) { command(&CharacterSystem::CmdChangeState, state); }

void CharacterSystem::CmdChangeState(uint8_t state) { rpc(&CharacterSystem::RpcChangeState, state); }

void CharacterSystem::RpcChangeState(uint8_t state) { MovementIndex = state; }

void CharacterSystem::CmdOnSpawned(vec3 p) { rpc(&CharacterSystem::RpcOnSpawned, p); }

void CharacterSystem::RpcOnSpawned(vec3 p) {
  transform().setPosition(p);
  resetSync(p);
}

void CharacterSystem::CmdReleaseParachute() {
  if (auto* sky = getComponent<CharacterSkyDriving>()) sky->ReleaseParachute();
}

void CharacterSystem::CmdOutVehicle() {
  auto* driver = getComponent<CharacterDriver>();
  Vehicle* v = driver ? driver->CurrentVehicle.get() : nullptr;
  if (!v) return;
  for (size_t i = 0; i < v->Seats.size(); ++i)
    if (v->Seats[i] && v->Seats[i]->passenger == driver) {
      v->Eject(static_cast<int>(i));
      return;
    }
  driver->OutVehicle();
}

void CharacterSystem::PlayMoveAnimation(float, float) {}

void CharacterSystem::PlayAttackAnimation(bool, int) {}

// Characters keep no saved data of their own yet (saving is off in every match), so there is
// nothing to erase.
void CharacterSystem::RemoveCharacterData() {}

}  // namespace valkor
