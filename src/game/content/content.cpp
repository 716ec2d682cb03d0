#include "game/content/content.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/core/valkor.h"
#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/ui_text.h"
#include "game/frontend/character_manager.h"
#include "game/character/character_motor.h"
#include "game/bots/enemy_spawner.h"
#include "game/frontend/player_save.h"
#include "game/match/players_manager.h"
#include "game/match/score_manager.h"
#include "game/ui/player_hud_canvas.h"
#include "game/bots/ai_character_shooter_nav.h"
#include "game/bots/ai_manager.h"
#include "game/weapons/ai_weapon.h"
#include "game/match/battle_royale_game_play.h"
#include "game/match/centre_of_battle.h"
#include "game/core/game_manager.h"
#include "game/match/valkor_manager.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_connector.h"
#include "game/netgame/player_manager.h"
#include "game/netgame/player_spawner.h"
#include "game/character/human_character.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"
#include "game/world/airplane.h"
#include "game/world/airplane_spawner.h"
#include "game/world/character_driver.h"
#include "game/world/character_sky_driving.h"
#include "game/world/seat.h"

namespace valkor::content {

using nlohmann::json;

namespace {

bool readJson(const std::string& path, json& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  out = json::parse(ss.str(), nullptr, false);
  if (out.is_discarded()) {
    error = path + " is not valid JSON";
    return false;
  }
  return true;
}

bool readVec3(const json& j, vec3& v) {
  if (!j.is_array() || j.size() != 3) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

// Reads the whole file through `parse`; any type error becomes a message naming the file.
template <class Fn>
bool parseFile(const std::string& path, std::string& error, Fn&& parse) {
  json j;
  if (!readJson(path, j, error)) return false;
  try {
    std::string why = parse(j);
    if (!why.empty()) {
      error = path + ": " + why;
      return false;
    }
  } catch (const json::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  return true;
}

const char* const kPresetKeys[6] = {"classic.easy", "classic.ordinary", "classic.difficult",
                                    "rozi.easy",    "rozi.ordinary",    "rozi.difficult"};

}  // namespace

std::string presetKey(ModelState m) {
  int i = static_cast<int>(m);
  return i >= 0 && i < 6 ? kPresetKeys[i] : "classic.easy";
}

std::string controllerTemplate(ModelState m) { return "BattleRoyaleGamePlay." + presetKey(m); }

bool load(const std::string& dataDir, ContentData& out, std::string& error) {
  ContentData d;
  bool ok = parseFile(dataDir + "/map.json", error, [&](const json& j) -> std::string {
    d.map.name = j.at("name").get<std::string>();
    d.map.halfSize = j.at("halfSize").get<float>();
    if (!(d.map.halfSize > 0)) return "halfSize must be positive";
    if (!readVec3(j.at("centreOfBattle"), d.map.centreOfBattle)) return "centreOfBattle is not [x, y, z]";
    for (auto& p : j.at("playerSpawns")) {
      vec3 v;
      if (!readVec3(p, v)) return "a player spawn is not [x, y, z]";
      d.map.playerSpawns.push_back(v);
    }
    if (d.map.playerSpawns.empty()) return "no player spawns";
    d.map.groundHeight = j.value("groundHeight", 0.f);
    auto area = [](const json& a, AreaData& out) {
      return readVec3(a.at("position"), out.position) && readVec3(a.at("size"), out.size) && out.size.x > 0 &&
             out.size.y > 0 && out.size.z > 0;
    };
    if (j.contains("airplaneSpawner")) {
      const json& a = j.at("airplaneSpawner");
      d.map.hasAirplaneSpawner = true;
      if (!readVec3(a.at("position"), d.map.airplaneSpawnerPosition) || !readVec3(a.at("offset"), d.map.airplaneSpawnerOffset))
        return "airplaneSpawner position or offset is not [x, y, z]";
      d.map.airplaneSpawnerRadius = a.at("radius").get<float>();
      if (!(d.map.airplaneSpawnerRadius > 0)) return "airplaneSpawner radius must be positive";
    }
    if (j.contains("enemySpawner")) {
      const json& e = j.at("enemySpawner");
      d.map.hasEnemySpawner = true;
      if (!area(e, d.map.enemySpawner)) return "enemySpawner needs a position and a positive size";
      for (auto& a : e.value("areas", json::array())) {
        AreaData ad;
        if (!area(a, ad)) return "an enemySpawner area needs a position and a positive size";
        d.map.enemyAreas.push_back(ad);
      }
    }
    for (auto& o : j.value("obstacles", json::array())) {
      AreaData ad;
      if (!area(o, ad)) return "an obstacle needs a position and a positive size";
      d.map.obstacles.push_back(ad);
    }
    return {};
  });
  ok = ok && parseFile(dataDir + "/bots.json", error, [&](const json& j) -> std::string {
    for (auto& b : j.at("bots")) {
      BotData bot;
      bot.templateName = b.at("template").get<std::string>();
      bot.hpMax = b.at("HPmax").get<int>();
      bot.name = b.value("Name", std::string());
      bot.fighting = b.value("Fighting", false);
      if (bot.templateName.empty()) return "a bot without a template name";
      if (bot.hpMax < 1 || bot.hpMax > 255) return bot.templateName + ": HPmax must be 1..255";
      // 100 marks the player's character (difficulty cap, Rozi Riverez targets).
      if (bot.hpMax == 100) return bot.templateName + ": HPmax 100 is the player's";
      d.bots.push_back(bot);
    }
    if (d.bots.empty()) return "no bot templates";
    return {};
  });
  ok = ok && parseFile(dataDir + "/world.json", error, [&](const json& j) -> std::string {
    const json& p = j.at("plane");
    d.world.planeSeats = p.at("seats").get<int>();
    d.world.planeSpeed = p.at("speed").get<float>();
    d.world.ejectDistance = p.at("ejectDistance").get<float>();
    d.world.flyDistance = p.at("flyDistance").get<float>();
    if (d.world.planeSeats < 1 || d.world.planeSeats > 256) return "plane seats must be 1..256";
    if (!(d.world.planeSpeed > 0) || !(d.world.flyDistance >= d.world.ejectDistance)) return "plane speed or distances are wrong";
    const json& c = j.at("character");
    d.world.characterRadius = c.at("radius").get<float>();
    d.world.characterHeight = c.at("height").get<float>();
    d.world.terminalFallSpeed = c.at("terminalFallSpeed").get<float>();
    d.world.timeReleaseParachute = c.at("timeReleaseParachute").get<float>();
    d.world.upForce = c.at("upForce").get<float>();
    if (!(d.world.characterRadius > 0) || !(d.world.characterHeight > 0) || !(d.world.terminalFallSpeed > 0))
      return "character sizes and speeds must be positive";
    d.world.zoneHeight = j.at("zone").at("height").get<float>();
    return {};
  });
  ok = ok && parseFile(dataDir + "/zones.json", error, [&](const json& j) -> std::string {
    const json& presets = j.at("presets");
    for (const char* key : kPresetKeys) {
      if (!presets.contains(key)) return fmt::format("preset {} is missing", key);
      std::vector<DeadArea> phases;
      for (auto& p : presets.at(key)) {
        DeadArea a;
        a.Time = p.at("Time").get<float>();
        a.EscapeTime = p.at("EscapeTime").get<float>();
        a.Radius = p.at("Radius").get<float>();
        int dmg = p.at("Damage").get<int>();
        if (dmg < 0 || dmg > 255) return fmt::format("{}: Damage {} is not a byte", key, dmg);
        a.Damage = static_cast<uint8_t>(dmg);
        a.AirDrop = p.at("AirDrop").get<bool>();
        if (a.Time < 0 || a.EscapeTime < 0 || a.Radius < 0) return fmt::format("{}: negative phase value", key);
        phases.push_back(a);
      }
      if (phases.size() < 2) return fmt::format("{}: a zone needs at least two phases", key);
      for (size_t i = 1; i < phases.size(); ++i)
        if (phases[i].Radius > phases[i - 1].Radius) return fmt::format("{}: phase {} grows the zone", key, i);
      d.zones.push_back(std::move(phases));
    }
    return {};
  });
  ok = ok && parseFile(dataDir + "/hud.json", error, [&](const json& j) -> std::string {
    for (auto& p : j.at("panels")) d.hud.panels.push_back({p.at("name").get<std::string>(), p.at("LockMouse").get<bool>()});
    for (auto& t : j.at("texts")) d.hud.texts.push_back(t.get<std::string>());
    for (auto& o : j.at("objects")) d.hud.objects.emplace_back(o.at("name").get<std::string>(), o.at("active").get<bool>());
    return {};
  });
  if (ok) out = std::move(d);
  return ok;
}

namespace {

void buildHud(World& w, const HudData& data) {
  SceneObject* root = w.createObject("HUD");
  auto* hud = root->addComponent<PlayerHUDCanvas>();
  for (auto& p : data.panels) {
    SceneObject* o = w.createObject(p.name, root);
    o->setActive(false);
    auto* panel = o->addComponent<PanelInstance>();
    panel->LockMouse = p.lockMouse;
    panel->isClosed = true;
    hud->Pages.push_back(panel);
    if (p.name == "Map") hud->Map = o;
  }
  std::pair<const char*, Ref<Text> PlayerHUDCanvas::*> textFields[] = {
      {"AliveText", &PlayerHUDCanvas::AliveText}, {"CountdownText", &PlayerHUDCanvas::CountdownText},
      {"BroadcastText", &PlayerHUDCanvas::BroadcastText}, {"infoText", &PlayerHUDCanvas::infoText},
      {"AmmoText", &PlayerHUDCanvas::AmmoText}, {"textFPS", &PlayerHUDCanvas::textFPS}};
  for (auto& name : data.texts)
    for (auto& [field, member] : textFields)
      if (name == field) hud->*member = w.createObject(name, root)->addComponent<Text>();
  std::pair<const char*, Ref<SceneObject> PlayerHUDCanvas::*> objectFields[] = {
      {"Canvas", &PlayerHUDCanvas::Canvas}, {"MiniMap", &PlayerHUDCanvas::MiniMap},
      {"MobileController", &PlayerHUDCanvas::MobileController}, {"packageBtn", &PlayerHUDCanvas::packageBtn},
      {"MoveBtn", &PlayerHUDCanvas::MoveBtn}, {"allButtons", &PlayerHUDCanvas::allButtons},
      {"fireBtn", &PlayerHUDCanvas::fireBtn}, {"outPlanebtn", &PlayerHUDCanvas::outPlanebtn},
      {"allButtonsTip", &PlayerHUDCanvas::allButtonsTip}, {"outPlaneTip", &PlayerHUDCanvas::outPlaneTip},
      {"moveTip", &PlayerHUDCanvas::moveTip}, {"playerHud", &PlayerHUDCanvas::playerHud},
      {"luckgift", &PlayerHUDCanvas::luckgift}, {"weaponAD", &PlayerHUDCanvas::weaponAD},
      {"gifttip", &PlayerHUDCanvas::gifttip}, {"bulletPanel", &PlayerHUDCanvas::bulletPanel}};
  for (auto& [name, active] : data.objects)
    for (auto& [field, member] : objectFields)
      if (name == field) {
        SceneObject* o = w.createObject(name, root);
        o->setActive(active);
        hud->*member = o;
      }
}

}  // namespace

ContentData minimal() {
  ContentData d;
  d.map.name = "test";
  d.map.halfSize = 100;
  d.map.centreOfBattle = {10, 0, 20};
  d.map.playerSpawns = {{1, 0, 2}};
  for (int m = 0; m < 6; ++m) {
    DeadArea a0;
    a0.Time = 30;
    a0.EscapeTime = 10;
    a0.Radius = 80;
    DeadArea a1;
    a1.Time = 20;
    a1.EscapeTime = 10;
    a1.Radius = 40;
    a1.Damage = 5;
    d.zones.push_back({a0, a1});
  }
  for (const char* p : {"InGameMenu", "Map", "Inventory", "InventoryTrade", "Scoreboard", "Win", "Lose"})
    d.hud.panels.push_back({p, false});
  d.hud.texts = {"AliveText", "CountdownText", "BroadcastText", "infoText", "AmmoText", "textFPS"};
  for (const char* o : {"Canvas", "MiniMap", "packageBtn", "MoveBtn", "allButtons", "fireBtn", "outPlanebtn",
                        "allButtonsTip", "luckgift", "weaponAD", "gifttip", "bulletPanel"})
    d.hud.objects.emplace_back(o, true);
  return d;
}

void install(World& w, const ContentData& data) {
  WorldScope scope(w);

  SceneObject* body = w.createTemplate("PlayerDeadBody");
  body->tag = "Finish";

  const WorldData& wd = data.world;
  // What every character carries besides its character class.
  auto characterParts = [&](SceneObject* c) {
    c->tag = "Player";
    c->addComponent<NetIdentity>();
    c->addComponent<Animator>();
    c->addComponent<AudioSource>();
    auto* cc = c->addComponent<CharacterController>();
    cc->radius = wd.characterRadius;
    cc->height = wd.characterHeight;
    cc->center = {0, wd.characterHeight / 2, 0};
    auto* motor = c->addComponent<CharacterMotor>();
    motor->TerminalFallSpeed = wd.terminalFallSpeed;
    c->addComponent<CharacterDriver>();
  };
  auto skyDriving = [&](SceneObject* c) {
    SceneObject* chute = w.createObject("Parachute", c);
    chute->setActive(false);
    chute->addComponent<Renderer>();
    auto* sky = c->addComponent<CharacterSkyDriving>();
    sky->Parachute = chute;
    sky->UpForce = wd.upForce;
    sky->TimeReleaseParachute = wd.timeReleaseParachute;
  };

  SceneObject* player = w.createTemplate(kPlayerTemplate);
  characterParts(player);
  auto* human = player->addComponent<HumanCharacter>();
  human->DeadReplacement = body;
  skyDriving(player);

  std::vector<Ref<SceneObject>> botTemplates;
  for (const BotData& b : data.bots) {
    SceneObject* t = w.createTemplate(b.templateName);
    characterParts(t);
    auto* bot = t->addComponent<PlayerCharacter>();
    bot->HPmax = static_cast<uint8_t>(b.hpMax);
    bot->HP = static_cast<uint8_t>(b.hpMax);
    bot->DeadReplacement = body;
    skyDriving(t);
    auto* nav = t->addComponent<AICharacterShooterNav>();
    nav->Name = b.name;
    nav->Fighting = b.fighting;
    t->addComponent<AIWeapon>();
    botTemplates.emplace_back(t);
  }

  SceneObject* plane = w.createTemplate(kPlaneTemplate);
  plane->addComponent<NetIdentity>();
  plane->addComponent<Renderer>();
  auto* airplane = plane->addComponent<Airplane>();
  airplane->Speed = wd.planeSpeed;
  airplane->EjectDistance = wd.ejectDistance;
  airplane->FlyDistance = wd.flyDistance;
  airplane->HPmax = 250;
  airplane->HP = 250;
  airplane->DestroyOnDead = false;
  for (int i = 0; i < wd.planeSeats; ++i) {
    SceneObject* seat = w.createObject(fmt::format("Seat{}", i), plane);
    seat->transform.localPosition = {float(i % 4) - 1.5f, 0, float(i / 4) - 8.f};
    airplane->Seats.push_back(seat->addComponent<Seat>());
  }

  SceneObject* safe = w.createTemplate("SafeArea");
  safe->transform.localScale = {1, wd.zoneHeight, 1};
  safe->addComponent<Renderer>();
  SceneObject* dead = w.createTemplate("DeadArea");
  dead->transform.localScale = {1, wd.zoneHeight, 1};
  dead->addComponent<Renderer>();

  SceneObject* connector = w.createTemplate(kConnectorTemplate);
  connector->addComponent<NetIdentity>();
  connector->addComponent<PlayerConnector>();

  for (int m = 0; m < 6; ++m) {
    SceneObject* c = w.createTemplate(controllerTemplate(static_cast<ModelState>(m)));
    c->addComponent<NetIdentity>();
    auto* br = c->addComponent<BattleRoyaleGamePlay>();
    br->DeadAreas = data.zones[static_cast<size_t>(m)];
    br->AirplaneObject = plane;
    br->SafeArea = safe;
    br->DeadArea = dead;
    c->addComponent<PlayersManager>();
    c->addComponent<ScoreManager>();
  }

  w.registerScene(kLobbyScene, [](World& world) { world.createObject("ValkorManager")->addComponent<ValkorManager>(); });

  MapData map = data.map;
  HudData hud = data.hud;
  w.registerScene(kBattleScene, [map, hud, botTemplates](World& world) {
    world.createObject("ValkorManager")->addComponent<ValkorManager>();
    world.createObject("PlayerManager")->addComponent<PlayerManager>();
    world.createObject("AIManager")->addComponent<AIManager>();
    buildHud(world, hud);
    SceneObject* ground = world.createObject("Ground");
    ground->transform.localPosition = {0, map.groundHeight, 0};
    ground->addComponent<GroundCollider>();
    for (size_t i = 0; i < map.obstacles.size(); ++i) {
      SceneObject* box = world.createObject(fmt::format("Obstacle{}", i));
      box->transform.localPosition = map.obstacles[i].position;
      box->transform.localScale = map.obstacles[i].size;
      box->addComponent<BoxCollider>();
      box->addComponent<Renderer>();
    }
    if (map.hasAirplaneSpawner) {
      SceneObject* s = world.createObject("AirplaneSpawner");
      s->transform.localPosition = map.airplaneSpawnerPosition;
      s->transform.localScale = {map.airplaneSpawnerRadius, 1, map.airplaneSpawnerRadius};
      s->addComponent<AirplaneSpawner>()->Offset = map.airplaneSpawnerOffset;
    }
    if (map.hasEnemySpawner) {
      SceneObject* s = world.createObject("EnemySpawner");
      s->transform.localPosition = map.enemySpawner.position;
      s->transform.localScale = map.enemySpawner.size;
      auto* spawner = s->addComponent<EnemySpawner>();
      spawner->Objects = botTemplates;
      for (size_t i = 0; i < map.enemyAreas.size(); ++i) {
        SceneObject* a = world.createObject(fmt::format("SubSpawner{}", i), s);
        a->transform.setPosition(map.enemyAreas[i].position);
        a->transform.localScale = scale(map.enemyAreas[i].size, vec3{1 / map.enemySpawner.size.x, 1 / map.enemySpawner.size.y,
                                                                     1 / map.enemySpawner.size.z});
        a->addComponent<SubSpawner>();
      }
    }
    SceneObject* centre = world.createObject("CentreOfBattle");
    centre->transform.localPosition = map.centreOfBattle;
    centre->addComponent<CentreOfBattle>();
    for (size_t i = 0; i < map.playerSpawns.size(); ++i) {
      SceneObject* s = world.createObject(fmt::format("PlayerSpawner{}", i));
      auto* spawner = s->addComponent<PlayerSpawner>();
      spawner->Index = static_cast<int>(i);
      spawner->vector3s = {map.playerSpawns[i]};
    }
  });
}

void createServices(World& w) {
  WorldScope scope(w);
  auto batch = w.batch();
  auto service = [&w](const char* name) {
    SceneObject* o = w.createObject(name);
    w.dontDestroyOnLoad(o);
    return o;
  };
  service("GameManager")->addComponent<GameManager>();
  auto* net = service("GameNetwork")->addComponent<GameNetwork>();
  net->PlayerConnectorTemplate = w.findTemplate(kConnectorTemplate);
  auto* roster = service("CharacterManager")->addComponent<CharacterManager>();
  roster->CharacterPresets.push_back({w.findTemplate(kPlayerTemplate), "", "Player", ""});
  service("PlayerSave")->addComponent<PlayerSave>();
  service("UnityCallSDK")->addComponent<UnityCallSDK>();
  service("CallAdsMgr")->addComponent<CallAdsMgr>();
}

}  // namespace valkor::content
