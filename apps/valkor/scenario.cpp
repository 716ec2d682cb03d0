/*
 * Reads timed text lines and plays them as actions on characters in a running world. Parsing
 * checks every line against a table of actions, so the playing code converts numeric arguments
 * without testing them again. Each frame the player component takes the events that have come due
 * and either acts on the character at once or queues them for the next input feed, which turns
 * them into touches for the local player's own character. Held fire, turning the view and throwing
 * last longer than one call, so they keep state that later frames advance. Times are compared with
 * the clock of the loaded scene.
 */
#include "scenario.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "engine/ui_rect.h"
#include "game/content/content.h"
#include "game/core/timeline.h"
#include "game/character/character_system.h"
#include "game/core/valkor.h"
#include "game/items/character_inventory.h"
#include "game/items/item_data.h"
#include "game/items/item_manager.h"
#include "game/character/fps_controller.h"
#include "game/netgame/game_network.h"
#include "game/netgame/player_manager.h"
#include "game/weapons/fps_item_throw.h"
#include "game/weapons/fps_weapon_equipment.h"
#include "game/hud/gui_item_equipped_loader.h"
#include "game/ui/player_hud_canvas.h"
#include "pilot.h"

namespace valkor {

namespace {

// Accepts only a string that is a number from its first to its last character: "12x" stops at the
// x and is refused, and so are "+5" and a value too large for an int. `out` keeps its old value on
// failure.
bool toInt(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// `args` is the exact number of arguments, and `check` runs only once that number matches, so a
// check may index its arguments freely.
struct Action {
  size_t args;
  const char* usage;
  // Checks the arguments when the file is read.
  std::function<bool(const std::vector<std::string>&)> check;
};

// Keyed by the action word and built on the first call. An action added here also needs a branch
// in run(), which does nothing for a name it doesn't know.
const std::map<std::string, Action>& actions() {
  static const std::map<std::string, Action> table = {
      {"damage",
       {3, "damage <character> <amount 0-255> <attacker id>", [](const std::vector<std::string>& a) {
          // Only the verdict counts: `v` is dropped, and the text is converted again when the
          // event runs.
          int v;
          return toInt(a[1], 0, 255, v) && toInt(a[2], -1, 1 << 30, v);
        }}},
      {"spawn", {1, "spawn <name>", [](const std::vector<std::string>& a) { return !a[0].empty() && a[0].size() <= 32; }}},
      {"give",
       {3, "give <character> <item key> <num 1-10000>", [](const std::vector<std::string>& a) {
          int v;
          return toInt(a[2], 1, 10000, v);
        }}},
      {"pickup", {1, "pickup <character>", [](const std::vector<std::string>&) { return true; }}},
      {"drop",
       {3, "drop <character> <item key> <num 1-10000>", [](const std::vector<std::string>& a) {
          int v;
          return toInt(a[2], 1, 10000, v);
        }}},
      {"equip", {2, "equip <character> <item key>", [](const std::vector<std::string>&) { return true; }}},
      {"inventory", {1, "inventory <character>", [](const std::vector<std::string>&) { return true; }}},
      {"chat",
       {2, "chat <character> \"<text>\"", [](const std::vector<std::string>& a) {
          // The size is in bytes, and a UTF-8 character takes up to four of them, so a text of
          // kChatLength characters fits in any script. An empty text passes too.
          return !a[0].empty() && a[1].size() <= 4 * CharacterSystem::kChatLength;
        }}},
      {"fire",
       {2, "fire <character> <seconds 0-600>", [](const std::vector<std::string>& a) {
          char* end = nullptr;
          double v = std::strtod(a[1].c_str(), &end);
          // The end pointer must reach the end of the word, so "2s" is refused. A NaN fails `v >=
          // 0`, and infinity fails the upper limit.
          return end == a[1].c_str() + a[1].size() && v >= 0 && v <= 600;
        }}},
      {"aim",
       {4, "aim <character> <x> <y> <z>", [](const std::vector<std::string>& a) {
          for (size_t i = 1; i < 4; ++i) {
            char* end = nullptr;
            double v = std::strtod(a[i].c_str(), &end);
            // The finite test is needed on its own, because a NaN would pass the comparison with
            // 1e6.
            if (end != a[i].c_str() + a[i].size() || !std::isfinite(v) || std::abs(v) > 1e6) return false;
          }
          return true;
        }}},
      {"throw", {1, "throw <character>", [](const std::vector<std::string>&) { return true; }}},
      {"crate",
       {1, "crate <units ahead of the player 1-100>", [](const std::vector<std::string>& a) {
          int v;
          return toInt(a[0], 1, 100, v);
        }}},
  };
  return table;
}

// Where a comment starts: the first "#" outside double quotes.
size_t commentStart(const std::string& line) {
  // In `5 chat Bob "a # b" # note` the first # is inside quotes and stays, and the second starts
  // the comment. A backslash inside quotes skips the next character, so \" doesn't end the quoted
  // part; outside quotes it has no meaning.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '#' && !quoted) {
      return i;
    }
  }
  return std::string::npos;
}

// The text of `s`, which holds one double-quoted string and nothing else but spaces.
std::optional<std::string> quotedText(const std::string& s) {
  size_t open = s.find_first_not_of(" \t");
  if (open == std::string::npos || s[open] != '"') return std::nullopt;
  std::string out;
  for (size_t i = open + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      out += s[++i];
    } else if (c == '"') {
      // Nothing but blanks may follow the closing quote. The \r is allowed for files with CRLF
      // line ends, where getline leaves it on the line.
      if (s.find_first_not_of(" \t\r", i + 1) != std::string::npos) return std::nullopt;
      return out;
    } else {
      out += c;
    }
  }
  // The closing quote was never found.
  return std::nullopt;
}

// Searches the world's characters anew on each call. When two share a name, the first one found
// gets the action.
CharacterSystem* characterNamed(World& w, const std::string& name) {
  for (CharacterSystem* c : w.findObjectsOfType<CharacterSystem>())
    if (c->timelineName() == name) return c;
  return nullptr;
}

// "line N: <what>" on the timeline, about a scenario line.
void sayOfLine(World& w, const ScenarioEvent& e, const std::string& what) {
  timeline(w, "scenario", fmt::format("line {}: {}", e.line, what));
}

// The inventory of the character a line names (the character in `character`); null, and said on
// the timeline, when no character of that name has one.
CharacterInventory* lineInventory(World& w, const ScenarioEvent& e, CharacterSystem*& character) {
  // Set even when the function goes on to return null, since a character may exist without an
  // inventory.
  character = characterNamed(w, e.args[0]);
  auto* inv = character ? character->getComponent<CharacterInventory>() : nullptr;
  if (!inv) sayOfLine(w, e, "no character with an inventory named " + quote(e.args[0]));
  return inv;
}

// A character, or else anything else that takes damage (a treasure box, a breakable), by name.
DamageManager* damageableNamed(World& w, const std::string& name) {
  // Characters are tried first, so one of them wins over another damageable object with the same
  // name.
  if (CharacterSystem* c = characterNamed(w, name)) return c;
  for (DamageManager* d : w.findObjectsOfType<DamageManager>())
    if (d->timelineName() == name) return d;
  return nullptr;
}

}  // namespace

// Stops at the first bad line. The events are gathered in a local list, so `out` is untouched on
// failure.
bool parseScenario(const std::string& text, std::vector<ScenarioEvent>& out, std::string& error) {
  std::vector<ScenarioEvent> events;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the line in the file.
    ++number;
    if (auto hash = commentStart(line); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string timeWord;
    if (!(words >> timeWord)) continue;
    ScenarioEvent e;
    e.line = number;
    char* end = nullptr;
    e.time = std::strtod(timeWord.c_str(), &end);
    // Written as !(time >= 0) so that a NaN is refused as well; strtod would accept the word
    // "nan". The upper limit also keeps out infinity.
    if (end != timeWord.c_str() + timeWord.size() || !(e.time >= 0) || e.time > 1e7) {
      error = fmt::format("line {}: \"{}\" is not a time in seconds", number, timeWord);
      return false;
    }
    if (!(words >> e.action)) {
      error = fmt::format("line {}: an action is missing", number);
      return false;
    }
    auto it = actions().find(e.action);
    if (it == actions().end()) {
      error = fmt::format("line {}: unknown action \"{}\"", number, e.action);
      return false;
    }
    bool ok = true;
    if (e.action == "chat") {
      // The text is one argument in double quotes, with \" and \\ inside.
      std::string who;
      std::string rest;
      words >> who;
      // Takes the rest of the line whole, because reading word by word would lose the spacing
      // inside the quotes. `3 chat Bob "hi  there"` gives the arguments Bob and `hi  there`, with
      // both spaces.
      std::getline(words, rest);
      std::optional<std::string> text = quotedText(rest);
      ok = !who.empty() && text.has_value();
      if (ok) e.args = {who, *text};
    } else {
      for (std::string w; words >> w;) e.args.push_back(w);
    }
    // The order matters: the count is compared before check() runs, because the checks index the
    // arguments without looking at the size.
    if (!ok || e.args.size() != it->second.args || !it->second.check(e.args)) {
      error = fmt::format("line {}: expected {}", number, it->second.usage);
      return false;
    }
    events.push_back(std::move(e));
  }
  // onFrame stops at the first event that isn't due, so the list has to be in time order. The sort
  // is stable: a give and an equip both at 14 seconds run in the order they were written.
  std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
  out = std::move(events);
  return true;
}

bool loadScenario(const std::string& path, std::vector<ScenarioEvent>& out, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = "cannot open " + path;
    return false;
  }
  std::stringstream ss;
  // An empty file gives an empty text, which parses to no events and still succeeds.
  ss << f.rdbuf();
  return parseScenario(ss.str(), out, error);
}

void ScenarioPlayer::onCreate() {
  // The player has to outlive scene loads, because its events wait for one named scene to be the
  // active one.
  world().dontDestroyOnLoad(&object());
  hands_ = std::make_shared<PilotInput>(world());
}

void ScenarioPlayer::onFrame() {
  if (world().activeScene() != scene) return;
  // This clock starts again with each level load, but `next_` doesn't go back. Events already
  // played aren't repeated if the scene is loaded again, and the remaining ones are measured on
  // the new clock.
  double now = world().time().timeSinceLevelLoad;
  // A loop and not a single test, so that events at 5.00 and 5.01 both run in a frame at 5.02.
  while (next_ < events.size() && events[next_].time <= now) {
    const ScenarioEvent& e = events[next_++];
    if (viaSeam(e))
      seam_.push_back(e);
    else
      run(e);
  }
  // Held triggers: pressed every frame until their time is up, then let go.
  for (Firing& f : firing_) {
    CharacterSystem* c = f.character.get();
    auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
    FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
    // With empty hands the entry stays in the list, so the trigger is pulled again if an item
    // comes into the hands before the time is up.
    if (!held) continue;
    if (now < f.until)
      held->Trigger();
    else
      held->OnTriggerRelease();
  }
  // Uses the same `now` as the loop above, so an entry is dropped in the very frame that released
  // its trigger. Entries whose character is gone are dropped as well.
  std::erase_if(firing_, [&](const Firing& f) { return !f.character || now >= f.until; });
}

// Only with a feed before the frames (without one, the lines act on the character directly).
bool ScenarioPlayer::viaSeam(const ScenarioEvent& e) const {
  // The four actions listed all name a character as their first argument, which the last test here
  // relies on.
  if (!fed_ || (e.action != "pickup" && e.action != "fire" && e.action != "aim" && e.action != "throw")) return false;
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* mine = pm ? pm->PlayingCharacter.get() : nullptr;
  return mine && mine->IsMine && characterNamed(world(), e.args[0]) == mine;
}

void ScenarioPlayer::beforeFrame() {
  // Set on the first feed, before the check for `hands_`. From then on onFrame queues the local
  // player's input lines instead of running them.
  fed_ = true;
  if (!hands_) return;
  WorldScope scope(world());
  hands_->beforeFrame();
  double now = world().time().timeSinceLevelLoad;
  // The queued lines run before the steps below, so a line begins to act in this same feed. A fire
  // of 0 seconds is pressed here and released just after.
  for (const ScenarioEvent& e : seam_) runOnSeam(e);
  seam_.clear();
  if (fireUntil_ >= 0 && now >= fireUntil_) {
    hands_->release(2);
    fireUntil_ = -1;
  }
  aimStep(now);
  throwStep(now);
}

void ScenarioPlayer::runOnSeam(const ScenarioEvent& e) {
  auto say = [&](const std::string& what) { sayOfLine(world(), e, what); };
  CharacterSystem* c = nullptr;
  CharacterInventory* inv = lineInventory(world(), e, c);
  if (!inv) return;
  double now = world().time().timeSinceLevelLoad;
  if (e.action == "pickup") {
    // Only a message: the tap is made either way, as a person could press the button with nothing
    // near.
    if (!inv->nearestWorldItem(CharacterInventory::kPickupReach)) say("nothing within reach of " + quote(e.args[0]));
    hands_->tap(4);
  } else if (e.action == "fire") {
    if (!inv->FPSEquipment) {
      say(quote(e.args[0]) + " holds nothing in its hands");
      return;
    }
    // Pressed only when fire isn't held already. A second line can lengthen the hold but not
    // shorten it: with fire held until 12.0, one second more asked at 10.5 would end at 11.5, so
    // 12.0 stays.
    if (fireUntil_ < 0) hands_->press(2);
    fireUntil_ = std::max(fireUntil_, now + std::strtod(e.args[1].c_str(), nullptr));
  } else if (e.action == "aim") {
    aimAt_ = vec3{std::strtof(e.args[1].c_str(), nullptr), std::strtof(e.args[2].c_str(), nullptr),
                  std::strtof(e.args[3].c_str(), nullptr)};
    // aimStep gives up after these two seconds. A newer aim line replaces both the place and the
    // limit.
    aimUntil_ = now + 2;
  } else if (e.action == "throw") {
    // There is no break in the search, so with several throwable stacks the last one in the
    // inventory is used.
    ItemStack throwable;
    for (const ItemStack& s : inv->Items)
      if (s && s->Item && s->Item->ItemFPS && s->Item->ItemFPS->as<FPSItemThrow>()) throwable = s;
    if (!throwable) {
      say(quote(e.args[0]) + " holds nothing to throw");
      return;
    }
    throwLine_ = e.line;
    // How long throwStep waits for the item to reach the hands before it reports failure.
    throwUntil_ = now + 1;
    FPSItemEquipment* held = inv->FPSEquipment.get();
    // With any thrown item already in the hands the shortcut isn't needed, and `throwStage_` stays
    // as it was.
    if (held && held->as<FPSItemThrow>()) {
      hands_->tap(2);
      return;
    }
    // Into the hands first: a tap on the shortcut that shows it.
    PlayerHUDCanvas* hud = Valkor::of(world()).Hud.get();
    GUIItemEquippedLoader* shortcuts = hud ? hud->Equipped.get() : nullptr;
    if (shortcuts)
      for (const Ref<EquippedShortcut>& s : shortcuts->Shortcuts)
        if (s && s->current() == throwable)
          if (auto* r = s->getComponent<RectTransform>()) {
            auto k = r->screenCorners();
            // The middle between corners 0 and 2: (100, 40) and (160, 100) give (130, 70). It is
            // kept in a member because throwStep lifts the pointer at the same place.
            throwAt_ = {(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
            hands_->pointerDown(throwAt_);
            throwStage_ = 1;
            return;
          }
    // Reached when there is no HUD, or when no shortcut with a rectangle shows this stack.
    say(quote(e.args[0]) + " could not throw");
  }
}

// Drags in the aiming area, one after another, until the view's target points at the place (or
// two seconds have gone).
void ScenarioPlayer::aimStep(double now) {
  if (!aimAt_) return;
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  auto* fps = c ? c->getComponent<FPSController>() : nullptr;
  SceneObject* pointer = c ? c->RayPointer.get() : nullptr;
  if (now > aimUntil_ || !fps || !pointer) {
    aimAt_.reset();
    return;
  }
  // A new drag waits for the last one to end, so the remaining angle is measured from where the
  // view really came to rest.
  if (hands_->dragging()) return;
  vec3 d = *aimAt_ - pointer->transform.position();
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  // A place right at the pointer gives no direction to turn to, so the aim counts as finished.
  if (d.sqrMagnitude() < 1e-6f) {
    aimAt_.reset();
    return;
  }
  // Yaw is 0 along +z and 90 along +x, so an offset of (10, 0, 10) gives 45 degrees.
  float yaw = std::atan2(d.x, d.z) * kRad2Deg;
  // Held to the view's own limits; a steeper target could never be reached and would keep the
  // drags going until the time ran out. The inner max keeps the upper bound from falling below the
  // lower one, which std::clamp requires.
  float pitch = std::clamp(std::atan2(d.y, flat) * kRad2Deg, fps->minimumY, std::max(fps->minimumY, fps->maximumY));
  float sideways = deltaAngle(fps->rotationX, yaw), up = pitch - fps->rotationY;
  if (std::abs(sideways) < 0.5f && std::abs(up) < 0.5f) {
    aimAt_.reset();
    return;
  }
  // Degrees become pixels, at most 200 each way in one drag, and later calls cover the rest. If a
  // pixel turned the view 0.1 degrees, a 45-degree turn would need 450 pixels: drags of 200, 200
  // and 50.
  hands_->drag({std::clamp(sideways / kDragDegreesPerPixel, -200.f, 200.f), std::clamp(up / kDragDegreesPerPixel, -200.f, 200.f)});
}

// The shortcut's tap ends; once the thrown item is in the hands, a tap of fire throws it.
void ScenarioPlayer::throwStep(double now) {
  // The queued line pressed the shortcut earlier in the same feed, so the press and the lift are
  // both sent before the next frame.
  if (throwStage_ == 1) {
    hands_->pointerUp(throwAt_);
    throwStage_ = 2;
    return;
  }
  if (throwStage_ != 2) return;
  PlayerManager* pm = Valkor::of(world()).playerManager.get();
  CharacterSystem* c = pm ? pm->PlayingCharacter.get() : nullptr;
  auto* inv = c ? c->getComponent<CharacterInventory>() : nullptr;
  FPSItemEquipment* held = inv ? inv->FPSEquipment.get() : nullptr;
  if (held && held->as<FPSItemThrow>()) {
    hands_->tap(2);
    throwStage_ = 0;
  } else if (now > throwUntil_) {
    // The event has left the queue by now, hence the line number kept in `throwLine_`. The name is
    // fixed because only the local player's lines come this way.
    timeline(world(), "scenario", fmt::format("line {}: \"player\" could not throw", throwLine_));
    throwStage_ = 0;
  }
}

// The combat actions act on the copy that controls the character (the host's own player, a bot).
void ScenarioPlayer::runCombatAction(const ScenarioEvent& e) {
  auto say = [&](const std::string& what) { sayOfLine(world(), e, what); };
  CharacterSystem* c = nullptr;
  CharacterInventory* inv = lineInventory(world(), e, c);
  if (!inv) return;
  if (e.action == "fire") {
    if (!inv->FPSEquipment) {
      say(quote(e.args[0]) + " holds nothing in its hands");
      return;
    }
    // onFrame works through `firing_` after running the due events, so the trigger is pulled in
    // this same frame.
    firing_.push_back({c, world().time().timeSinceLevelLoad + std::strtod(e.args[1].c_str(), nullptr)});
  } else if (e.action == "aim") {
    vec3 at{std::strtof(e.args[1].c_str(), nullptr), std::strtof(e.args[2].c_str(), nullptr),
            std::strtof(e.args[3].c_str(), nullptr)};
    SceneObject* pointer = c->RayPointer.get();
    vec3 from = pointer ? pointer->transform.position() : c->transform().position();
    vec3 d = at - from;
    if (d.sqrMagnitude() < 1e-6f) return;
    float yaw = std::atan2(d.x, d.z) * kRad2Deg;
    float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg;
    if (auto* fps = c->getComponent<FPSController>()) {
      // The player's view turns the way the look input turns it.
      fps->rotationX = fps->currentRotationX = yaw;
      fps->rotationY = fps->currentRotationY = pitch;
      // The body takes only the yaw, so the character stays upright while the view carries the
      // pitch.
      c->transform().setRotation(quat::euler(0, yaw, 0));
    } else if (pointer) {
      pointer->transform.setRotation(quat::lookRotation(d));
    }
  } else if (e.action == "throw") {
    // Takes the first throwable stack and throws it straight from the inventory, without bringing
    // it into the hands. A failed throw isn't tried again with another stack.
    for (const ItemStack& s : inv->Items)
      if (s && s->Item && s->Item->ItemFPS && s->Item->ItemFPS->as<FPSItemThrow>()) {
        if (!FPSItemThrow::throwItem(*c, s->Item->ItemIndex)) say(quote(e.args[0]) + " could not throw");
        return;
      }
    say(quote(e.args[0]) + " holds nothing to throw");
  }
}

// The item actions act on the copy that holds the character's stacks: the host's own player and
// the bots (a joined client's character keeps its stacks on its own device).
void ScenarioPlayer::runItemAction(const ScenarioEvent& e) {
  auto say = [&](const std::string& what) { sayOfLine(world(), e, what); };
  CharacterSystem* c = nullptr;
  CharacterInventory* inv = lineInventory(world(), e, c);
  if (!inv) return;
  // This action and the next have no item argument, so they must return before `args[1]` is read
  // below.
  if (e.action == "pickup") {
    if (!inv->pickupNearest()) say("nothing within reach of " + quote(e.args[0]));
    return;
  }
  if (e.action == "inventory") {
    timeline(world(), "inventory", quote(c->timelineName()) + " " + inv->GetItemDataText());
    return;
  }
  ItemManager* items = Valkor::of(world()).itemManager.get();
  ItemData* def = items ? items->itemByKey(e.args[1]) : nullptr;
  if (!def) {
    say("no item " + quote(e.args[1]));
    return;
  }
  if (e.action == "give") {
    if (!inv->AddItemByItemData(def, std::stoi(e.args[2]), def->NumTag, -1)) say("the inventory refused " + e.args[1]);
    // Runs whether or not the inventory took the item.
    inv->UpdateInventoryToAll();
  } else if (e.action == "drop") {
    ItemStack s = inv->findStack(def->ItemID);
    if (!s || !inv->DropItemByCollector(s, std::stoi(e.args[2]))) say(quote(e.args[0]) + " holds no " + e.args[1]);
  } else if (e.action == "equip") {
    ItemStack s = inv->findStack(def->ItemID);
    if (!s) {
      say(quote(e.args[0]) + " holds no " + e.args[1]);
      return;
    }
    inv->EquipItemByCollector(s);
    // The call's own result isn't used; an index still at -1 shows that the item was not put on.
    if (s->EquipIndex == -1) say(e.args[1] + " has no point to go on");
  }
}

void ScenarioPlayer::run(const ScenarioEvent& e) {
  if (e.action == "damage") {
    DamageManager* c = damageableNamed(world(), e.args[0]);
    if (!c) {
      timeline(world(), "scenario", fmt::format("line {}: no character named {}", e.line, quote(e.args[0])));
      return;
    }
    // The table allowed only 0 to 255, so the cast can't wrap; 256 would have become 0.
    c->ApplyDamage(static_cast<uint8_t>(std::stoi(e.args[1])), vec3::up(), std::stoi(e.args[2]), 0);
  } else if (e.action == "give" || e.action == "pickup" || e.action == "drop" || e.action == "equip" ||
             e.action == "inventory") {
    runItemAction(e);
  } else if (e.action == "chat") {
    CharacterSystem* c = characterNamed(world(), e.args[0]);
    if (!c) {
      timeline(world(), "scenario", fmt::format("line {}: no character named {}", e.line, quote(e.args[0])));
      return;
    }
    c->command(&CharacterSystem::CmdSendMessage, e.args[1]);
  } else if (e.action == "fire" || e.action == "aim" || e.action == "throw") {
    runCombatAction(e);
  } else if (e.action == "crate") {
    // An air-drop crate under its parachute, a few units up, the given distance ahead of the
    // player's character.
    PlayerManager* pm = Valkor::of(world()).playerManager.get();
    CharacterSystem* me = pm ? pm->PlayingCharacter.get() : nullptr;
    GameNetwork* net = Valkor::of(world()).gameNetwork.get();
    const SceneObject* crate = world().findTemplate("AirDrop");
    if (!me || !net || !crate) {
      timeline(world(), "scenario", fmt::format("line {}: no player or no crate to drop", e.line));
      return;
    }
    vec3 ahead = me->transform().forward();
    // The height is dropped so that the crate's distance is measured along the ground. If nothing
    // is left of the direction, the world's forward is used in its place.
    ahead.y = 0;
    ahead = ahead.magnitude() > 1e-4f ? ahead.normalized() : vec3::forward();
    // For a character at (2, 1, 3) facing +z, `crate 10` gives (2, 6, 13).
    vec3 at = me->transform().position() + ahead * static_cast<float>(std::stoi(e.args[0])) + vec3{0, 5, 0};
    if (net->RequestSpawnObject(crate, at, crate->transform.rotation()))
      timeline(world(), "scenario", fmt::format("crate at ({:.1f}, {:.1f}, {:.1f})", at.x, at.y, at.z));
  } else if (e.action == "spawn") {
    // A character without a player id, standing at a spawn point: something to fight or to be
    // hurt beside.
    const SceneObject* templ = world().findTemplate(content::kPlayerTemplate);
    if (!templ) return;
    SceneObject* o = world().instantiate(*templ, PlayerManager::FindASpawnPoint(world(), -1), quat::identity());
    auto* c = o->getComponent<CharacterSystem>();
    // The name is set before spawn(), so the character already has it when it is handed to the
    // network.
    c->UserName = e.args[0];
    NetworkManager::of(world()).spawn(o);
    timeline(world(), "scenario", "spawned " + quote(e.args[0]));
  }
}

}  // namespace valkor
