// valkor menu: the menu scene without a screen. It starts in the menu as a player's launch does
// (the home screen, its pop-ups) and runs a script of taps and waits, one command a line:
//   tap <button>            press the showing button of that name ("Parent/Name" picks among equal names)
//   toggle <n>              flip toggle n of the home screen (0-2 difficulty, 3-5 size), or a toggle by name
//   type <field> "<text>"   enter a text into an input field and submit it
//   wait <seconds>          let the menu run (real time of the run's clock)
//   show                    print the showing panels with their texts, buttons, toggles and fields
// Blank lines and lines starting with "#" are skipped. A line that is not one of these stops the run
// before it starts (usage error, its line number given); a button or field that is not showing
// stops it where it stands.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "engine/pointer.h"
#include "engine/ui_controls.h"
#include "engine/ui_text.h"
#include "game/core/valkor.h"
#include "game/frontend/home_menu_manager.h"
#include "game/netgame/game_network.h"
#include "game/session/session.h"
#include "game/ui/panels_manager.h"
#include "net/memory_transport.h"
#include "net/network_manager.h"
#include "platform/http.h"
#include "platform/services.h"
#include "platform_options.h"
#include "run_clock.h"
#include "run_loop.h"
#include "timeline_printer.h"

namespace valkor {

namespace {

constexpr double kMaxWait = 3600;
constexpr double kFrame = 1.0 / 60;

struct MenuArgs {
  std::string script;
  uint64_t seed = 1;
  bool verbose = false;
  std::string dataDir;
  PlatformOptions platform;
  DateOption date;
  std::string legalBaseUrl;
};

struct Command {
  enum class Kind { Tap, Toggle, Type, Wait, Show } kind;
  std::string target;
  std::string text;
  double seconds = 0;
  int line = 0;
};

// The words of a line: bare words, or double-quoted texts with \" and \\ inside.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          w.push_back(line[i++]);
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w.push_back(c);
        }
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
      quoted.push_back(true);
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w.push_back(line[i++]);
      quoted.push_back(false);
    }
    words.push_back(std::move(w));
  }
  return true;
}

std::optional<Command> parseLine(const std::string& line, int number, std::string& error) {
  std::vector<std::string> words;
  std::vector<bool> quoted;
  if (!splitWords(line, words, quoted, error)) return std::nullopt;
  Command c;
  c.line = number;
  const std::string& verb = words[0];
  auto want = [&](size_t n, const char* form) {
    if (words.size() == n) return true;
    error = fmt::format("\"{}\" wants {}", verb, form);
    return false;
  };
  if (verb == "tap") {
    if (!want(2, "a button name: tap <button>")) return std::nullopt;
    c.kind = Command::Kind::Tap;
    c.target = words[1];
  } else if (verb == "toggle") {
    if (!want(2, "a toggle: toggle <n>")) return std::nullopt;
    c.kind = Command::Kind::Toggle;
    c.target = words[1];
  } else if (verb == "type") {
    if (!want(3, "a field and a quoted text: type <field> \"<text>\"")) return std::nullopt;
    if (!quoted[2]) {
      error = "the text of \"type\" is written in double quotes";
      return std::nullopt;
    }
    c.kind = Command::Kind::Type;
    c.target = words[1];
    c.text = words[2];
  } else if (verb == "wait") {
    if (!want(2, "seconds: wait <s>")) return std::nullopt;
    char* end = nullptr;
    double s = std::strtod(words[1].c_str(), &end);
    if (words[1].empty() || *end != '\0' || !std::isfinite(s) || s < 0 || s > kMaxWait) {
      error = fmt::format("\"wait\" wants seconds from 0 to {:g}, got \"{}\"", kMaxWait, words[1]);
      return std::nullopt;
    }
    c.kind = Command::Kind::Wait;
    c.seconds = s;
  } else if (verb == "show") {
    if (!want(1, "nothing more")) return std::nullopt;
    c.kind = Command::Kind::Show;
  } else {
    error = fmt::format("unknown command \"{}\" (tap, toggle, type, wait, show)", verb);
    return std::nullopt;
  }
  return c;
}

bool loadScript(const std::string& path, std::vector<Command>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("cannot read the script \"{}\"", path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find('\0') != std::string::npos) {
      error = fmt::format("script line {}: not a text line", number);
      return false;
    }
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string why;
    auto c = parseLine(line.substr(first), number, why);
    if (!c) {
      error = fmt::format("script line {}: {}", number, why);
      return false;
    }
    out.push_back(std::move(*c));
  }
  return true;
}

// Whether an object's name, and the names of its parents, end with the parts of a "A/B/C" path.
bool namedBy(const SceneObject& o, std::string_view path) {
  const SceneObject* at = &o;
  while (true) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!at || at->name != last) return false;
    if (slash == std::string_view::npos) return true;
    path = path.substr(0, slash);
    at = at->parent();
  }
}

// The first showing control of that name; `hidden` tells whether one exists but is not showing.
template <class T>
T* findShowing(World& w, const std::string& path, bool& hidden) {
  hidden = false;
  for (T* c : w.findObjectsOfType<T>(true)) {
    if (!namedBy(c->object(), path)) continue;
    if (c->object().activeInHierarchy()) return c;
    hidden = true;
  }
  return nullptr;
}

// The panel an object shows on: the nearest panel at or above it.
PanelInstance* panelOf(SceneObject* o) {
  for (; o; o = o->parent())
    if (auto* p = o->getComponent<PanelInstance>()) return p;
  return nullptr;
}

std::string screenJson(World& w) {
  using json = nlohmann::ordered_json;
  json panels = json::array();
  std::vector<PanelInstance*> open = w.findObjectsOfType<PanelInstance>();
  std::vector<json> entries(open.size());
  auto entryOf = [&](SceneObject* o) -> json* {
    PanelInstance* p = panelOf(o);
    for (size_t i = 0; i < open.size(); ++i)
      if (open[i] == p) return &entries[i];
    return nullptr;
  };
  for (size_t i = 0; i < open.size(); ++i) {
    entries[i]["name"] = open[i]->object().name;
    entries[i]["texts"] = json::object();
    entries[i]["buttons"] = json::array();
    entries[i]["toggles"] = json::object();
    entries[i]["fields"] = json::object();
  }
  // A text is keyed by its object's name; names shared on one panel (the cards' "Name") are keyed
  // "Parent/Name", the path a tap takes too.
  std::vector<Text*> texts = w.findObjectsOfType<Text>();
  std::map<std::pair<PanelInstance*, std::string>, int> uses;
  for (Text* t : texts) ++uses[{panelOf(&t->object()), t->object().name}];
  for (Text* t : texts)
    if (json* e = entryOf(&t->object())) {
      SceneObject& o = t->object();
      bool shared = uses[{panelOf(&o), o.name}] > 1 && o.parent();
      (*e)["texts"][shared ? o.parent()->name + "/" + o.name : o.name] = t->text();
    }
  for (Button* b : w.findObjectsOfType<Button>())
    if (json* e = entryOf(&b->object()); e && b->interactable) (*e)["buttons"].push_back(b->object().name);
  for (Toggle* t : w.findObjectsOfType<Toggle>())
    if (json* e = entryOf(&t->object())) (*e)["toggles"][t->object().name] = t->isOn();
  for (InputField* f : w.findObjectsOfType<InputField>())
    if (json* e = entryOf(&f->object())) (*e)["fields"][f->object().name] = f->text();
  for (json& e : entries) panels.push_back(std::move(e));
  json screen;
  screen["panels"] = std::move(panels);
  return screen.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Runs one command; false with the reason when its control is not there to use.
bool runCommand(const Command& c, World& w, RunLoop& loop, TimelinePrinter& printer, std::string& error) {
  WorldScope scope(w);
  bool hidden = false;
  auto missing = [&](const char* what) {
    error = fmt::format("script line {}: {} \"{}\" {}", c.line, what, c.target, hidden ? "is not showing" : "does not exist");
    return false;
  };
  switch (c.kind) {
    case Command::Kind::Tap: {
      Button* b = findShowing<Button>(w, c.target, hidden);
      if (!b) return missing("button");
      b->onPointerClick(PointerEventData{});
      break;
    }
    case Command::Kind::Toggle: {
      Toggle* t = nullptr;
      bool number = !c.target.empty() && c.target.find_first_not_of("0123456789") == std::string::npos && c.target.size() < 3;
      if (number) {
        HomeMenuManager* home = w.findObjectOfType<HomeMenuManager>(true);
        size_t n = static_cast<size_t>(std::stoi(c.target));
        if (home && n < home->toggles.size()) t = home->toggles[n].get();
        if (t && !t->object().activeInHierarchy()) {
          hidden = true;
          t = nullptr;
        }
      } else {
        t = findShowing<Toggle>(w, c.target, hidden);
      }
      if (!t) return missing("toggle");
      t->onPointerClick(PointerEventData{});
      break;
    }
    case Command::Kind::Type: {
      InputField* f = findShowing<InputField>(w, c.target, hidden);
      if (!f) return missing("field");
      if (!f->interactable) break;
      if (!f->isFocused()) f->onPointerClick(PointerEventData{});
      f->setText("");
      f->type(c.text);
      f->submit();
      break;
    }
    case Command::Kind::Wait: {
      int frames = static_cast<int>(std::ceil(c.seconds / kFrame - 1e-9));
      for (int i = 0; i < frames; ++i) loop.frame();
      return true;
    }
    case Command::Kind::Show:
      printer.summary("screen " + screenJson(w));
      return true;
  }
  // The tap's effects show on the next frame, as on a device.
  loop.frame();
  return true;
}

int runMenu(const MenuArgs& a) {
  std::vector<Command> script;
  std::string error;
  if (!a.script.empty()) {
    if (!loadScript(a.script, script, error)) {
      std::fprintf(stderr, "valkor menu: %s\n", error.c_str());
      return 2;
    }
  } else {
    script.push_back({Command::Kind::Show, "", "", 0, 0});
  }
  ContentData data;
  if (!content::load(a.dataDir, data, error)) {
    std::fprintf(stderr, "valkor menu: %s\n", error.c_str());
    return 2;
  }
  if (!a.legalBaseUrl.empty()) data.startup.legalBaseUrl = a.legalBaseUrl;
  SessionOptions so;
  so.seed = a.seed;
  so.headlessPlayer = false;
  std::shared_ptr<DesktopPlugin> plugin;
  if (!a.platform.open(a.dataDir, so.prefs, plugin, error)) {
    std::fprintf(stderr, "valkor menu: %s\n", error.c_str());
    return 2;
  }
  so.plugin = plugin;
  Session session(data, so);
  World& w = session.world();
  MemoryNetwork memory(a.seed);
  {
    WorldScope scope(w);
    // A match started from the menu is a single-player game on the in-memory network.
    if (GameNetwork* net = w.findObjectOfType<GameNetwork>())
      net->MakeListener = [&memory](ValkorGameType t) -> std::unique_ptr<Transport> {
        return t == ValkorGameType::Single ? memory.listen("local") : nullptr;
      };
  }
  TimelinePrinter printer(w, stdout, a.verbose);
  observeOnTimeline(*plugin, w);
  a.date.install(w);
  RunLoop loop(w, false);
  // Downloads (the about screen's texts) land before the next frame, the same frame in every run.
  loop.beforeFrame = [&w] { waitForDownloads(w); };
  session.enterMenu();
  // The menu's first frames: the scene loads and the home screen starts.
  for (int i = 0; i < 3; ++i) loop.frame();
  int code = 0;
  for (const Command& c : script)
    if (!runCommand(c, w, loop, printer, error)) {
      std::fprintf(stderr, "valkor menu: %s\n", error.c_str());
      code = 1;
      break;
    }
  printer.summary("digest: " + printer.digest());
  NetworkManager::of(w).stop();
  return code;
}

}  // namespace

void addMenuCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<MenuArgs>();
  args->dataDir = defaultDataDir();
  CLI::App* cmd = app.add_subcommand(
      "menu", "Start in the menu scene and run a script of taps and waits; \"show\" prints the screen as JSON");
  cmd->add_option("--script", args->script,
                  "the script: tap <button>, toggle <n>, type <field> \"<text>\", wait <s>, show (one a line; "
                  "without it: show)");
  cmd->add_option("--seed", args->seed, "seed of the run")->check(seedNumber())->capture_default_str();
  cmd->add_flag("--verbose,-v", args->verbose, "also print the game's log lines");
  args->date.add(*cmd);
  args->platform.add(*cmd, true, "none");
  addLegalBaseUrlOption(*cmd, args->legalBaseUrl);
  cmd->add_option("--data", args->dataDir, "directory of the shipped content")->check(CLI::ExistingDirectory)->capture_default_str();
  cmd->callback([args, &exitCode] { exitCode = runMenu(*args); });
}

}  // namespace valkor
