#include "game/content/content.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "game/content/builders.h"
#include "game/core/game_manager.h"
#include "game/frontend/character_manager.h"
#include "game/frontend/player_save.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"
#include "game/sdk/call_ads_mgr.h"
#include "game/sdk/unity_call_sdk.h"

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

std::vector<LevelData> defaultLevels() {
  std::vector<LevelData> out;
  const char* names[6] = {"Classic mode easy", "Classic mode ordinary", "Classic mode difficult",
                          "Rozi Riverez mode easy", "Rozi Riverez mode ordinary", "Rozi Riverez mode difficult"};
  for (int m = 0; m < 6; ++m)
    out.push_back({names[m], "Battle royale", kBattleScene, controllerTemplate(static_cast<ModelState>(m)), 0, false});
  out.push_back({"Team deathmatch", "Two teams respawn at their own spawn points", "tdm", kTdmTemplate, 2, false});
  out.push_back({"Deathmatch", "Pick a team at every respawn", "dm", kSandboxTemplate, 1, true});
  out.push_back({"Sandbox", "No rules: roam and respawn", "sandbox", kSandboxTemplate, 1, false});
  return out;
}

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
  d.levels = defaultLevels();
  if (ok && std::ifstream(dataDir + "/levels.json")) {
    ok = parseFile(dataDir + "/levels.json", error, [&](const json& j) -> std::string {
      std::vector<LevelData> levels;
      for (auto& l : j.at("levels")) {
        LevelData ld;
        ld.name = l.at("LevelName").get<std::string>();
        ld.detail = l.value("Detail", std::string());
        ld.scene = l.at("SceneName").get<std::string>();
        ld.controller = l.at("GamePlayObject").get<std::string>();
        ld.type = l.value("Type", 0);
        ld.teamChoice = l.value("TeamChoice", false);
        if (ld.scene.empty() || ld.scene == kLobbyScene) return ld.name + ": a level needs a scene of its own";
        if (ld.type < 0 || ld.type > 2) return ld.name + ": Type must be 0, 1 or 2";
        levels.push_back(std::move(ld));
      }
      if (levels.empty()) return "no levels";
      d.levels = std::move(levels);
      return {};
    });
  }
  if (ok) out = std::move(d);
  return ok;
}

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
  d.levels = defaultLevels();
  return d;
}

namespace {
// The levels of the last install, for the level manager the services carry.
struct InstalledLevels {
  std::vector<LevelData> levels;
};
}  // namespace

void install(World& w, const ContentData& data) {
  WorldScope scope(w);
  w.state<InstalledLevels>().levels = data.levels;
  auto built = std::make_shared<Built>();
  built->data = data;
  for (const TemplateStep& step : kTemplateSteps) step.build(w, *built);
  w.registerScene(kLobbyScene, [built](World& world) {
    for (const SceneStep& step : kLobbySteps) step.build(world, *built);
  });
  w.registerScene(kBattleScene, [built](World& world) {
    for (const SceneStep& step : kBattleSteps) step.build(world, *built);
  });
  for (const LevelData& level : data.levels) {
    if (level.scene == kBattleScene || w.hasScene(level.scene)) continue;
    bool teamChoice = false;
    for (const LevelData& l : data.levels) teamChoice = teamChoice || (l.scene == level.scene && l.teamChoice);
    w.registerScene(level.scene, [built, teamChoice](World& world) {
      for (const SceneStep& step : kModeSteps) step.build(world, *built);
      if (teamChoice) addTeamChoice(world, *built);
    });
  }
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
  net->LobbyPlayerTemplate = w.findTemplate(kLobbyPlayerTemplate);
  auto* roster = service("CharacterManager")->addComponent<CharacterManager>();
  roster->CharacterPresets.push_back({w.findTemplate(kPlayerTemplate), "", "Player", ""});
  service("PlayerSave")->addComponent<PlayerSave>();
  auto* levels = service("LevelManager")->addComponent<LevelManager>();
  for (const LevelData& l : w.state<InstalledLevels>().levels) {
    LevelPreset p;
    p.LevelName = l.name;
    p.Detail = l.detail;
    p.SceneName = l.scene;
    p.GamePlayObject = w.findTemplate(l.controller);
    p.Type = static_cast<LevelType>(l.type);
    levels->LevelPresets.push_back(std::move(p));
  }
  service("UnityCallSDK")->addComponent<UnityCallSDK>();
  service("CallAdsMgr")->addComponent<CallAdsMgr>();
}

}  // namespace valkor::content
