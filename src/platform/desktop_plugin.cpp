#include "platform/desktop_plugin.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/world.h"
#include "platform/json_record.h"

namespace valkor {

namespace {

using json = nlohmann::ordered_json;

bool isId(std::string_view s) {
  return !s.empty() && s.size() <= 16 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool validHandshake(std::string_view h) { return h == "801" || h == "802" || h == "none"; }

bool validSeconds(double s) { return std::isfinite(s) && s >= 0 && s <= 3600; }

std::string quoteIfNeeded(const std::string& s) {
  bool plain = !s.empty() && std::none_of(s.begin(), s.end(), [](unsigned char c) {
    return c <= ' ' || c == '"' || c == 0x7f;
  });
  return plain ? s : json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string joinQuoted(std::vector<std::string>::const_iterator b,
                       std::vector<std::string>::const_iterator e) {
  std::string out;
  for (auto it = b; it != e; ++it) {
    out += ' ';
    out += quoteIfNeeded(*it);
  }
  return out;
}

// Reads one member of the configuration object; false with the reason in *error.
struct Reader {
  const json& obj;
  std::string* error;
  bool fail(const std::string& key, const char* want) {
    if (error) *error = fmt::format("\"{}\" must be {}", key, want);
    return false;
  }
  bool str(const char* key, std::string& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return fail(key, "a string");
    out = it->get<std::string>();
    return true;
  }
  bool seconds(const char* key, double& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number() || !validSeconds(it->get<double>()))
      return fail(key, "a number of seconds from 0 to 3600");
    out = it->get<double>();
    return true;
  }
  bool idSet(const char* key, std::set<std::string>& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_array()) return fail(key, "a list of placement ids");
    std::set<std::string> ids;
    for (auto& v : *it) {
      if (!v.is_string() || !isId(v.get_ref<const std::string&>()))
        return fail(key, "a list of placement ids");
      ids.insert(v.get<std::string>());
    }
    out = std::move(ids);
    return true;
  }
  bool idMap(const char* key, std::map<std::string, std::string>& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_object()) return fail(key, "an object of id to text");
    std::map<std::string, std::string> m;
    for (auto& [k, v] : it->items()) {
      if (!isId(k) || !v.is_string()) return fail(key, "an object of id to text");
      m[k] = v.get<std::string>();
    }
    out = std::move(m);
    return true;
  }
};

}  // namespace

std::optional<DesktopPluginConfig> DesktopPluginConfig::fromJsonText(std::string_view text,
                                                                     std::string* error) {
  auto parsed = parseJsonText(text, error);
  if (!parsed) return std::nullopt;
  const json& j = *parsed;
  if (!j.is_object()) {
    if (error) *error = "the configuration must be a JSON object";
    return std::nullopt;
  }
  static const std::set<std::string> known = {
      "className", "target",  "handshake", "handshakeDelay", "ready",       "answers",   "adSeconds",
      "rewarded",  "closeMessages", "state", "companyName", "appConfig", "images", "comment"};
  for (auto& [k, v] : j.items())
    if (!known.count(k)) {
      if (error) *error = fmt::format("unknown member \"{}\"", k);
      return std::nullopt;
    }

  DesktopPluginConfig c;
  Reader r{j, error};
  if (!r.str("className", c.className) || !r.str("target", c.target) ||
      !r.str("handshake", c.handshake) || !r.seconds("handshakeDelay", c.handshakeDelay) ||
      !r.seconds("adSeconds", c.adSeconds) || !r.idMap("answers", c.answers) ||
      !r.idSet("rewarded", c.rewarded) || !r.idMap("closeMessages", c.closeMessages) ||
      !r.str("companyName", c.companyName))
    return std::nullopt;
  if (!validHandshake(c.handshake) && !c.handshake.empty()) {
    r.fail("handshake", "\"801\", \"802\" or \"none\"");
    return std::nullopt;
  }
  if (c.handshake == "none") c.handshake.clear();

  if (auto it = j.find("ready"); it != j.end()) {
    if (it->is_string() && (*it == "all" || *it == "none")) {
      c.allReady = *it == "all";
    } else {
      c.allReady = false;
      if (!r.idSet("ready", c.ready)) {
        r.fail("ready", "\"all\", \"none\" or a list of placement ids");
        return std::nullopt;
      }
    }
  }
  if (auto it = j.find("state"); it != j.end()) {
    if (!it->is_object()) {
      r.fail("state", "an object");
      return std::nullopt;
    }
    Reader s{*it, error};
    if (!s.str("state", c.state) || !s.str("timeInterval", c.timeInterval) ||
        !s.str("totalClickTime", c.totalClickTime) || !s.str("act", c.act))
      return std::nullopt;
  }
  if (auto it = j.find("appConfig"); it != j.end()) {
    if (!it->is_object()) {
      r.fail("appConfig", "an object");
      return std::nullopt;
    }
    c.appConfig = *it;
  }
  if (auto it = j.find("images"); it != j.end()) {
    if (!it->is_object()) {
      r.fail("images", "an object of id to image");
      return std::nullopt;
    }
    for (auto& [k, v] : it->items()) {
      if (!isId(k) || !v.is_object()) {
        r.fail("images", "an object of id to image");
        return std::nullopt;
      }
      NativeImage img;
      Reader ir{v, error};
      if (!ir.str("title", img.title) || !ir.str("message", img.message) ||
          !ir.str("image", img.image) || !ir.str("adRPB", img.adRPB))
        return std::nullopt;
      c.images[k] = std::move(img);
    }
  }
  return c;
}

std::optional<DesktopPluginConfig> DesktopPluginConfig::load(const std::filesystem::path& file,
                                                             std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("{} cannot be read", file.string());
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto c = fromJsonText(text, &why);
  if (!c && error) *error = fmt::format("{}: {}", file.string(), why);
  return c;
}

bool applyOptions(DesktopPluginConfig& config, const DesktopPluginOptions& o, std::string* error) {
  DesktopPluginConfig c = config;
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (o.ready) {
    const std::string& r = *o.ready;
    if (r == "all" || r == "none") {
      c.allReady = r == "all";
      c.ready.clear();
    } else {
      c.allReady = false;
      c.ready.clear();
      size_t start = 0;
      while (start <= r.size()) {
        size_t end = std::min(r.find(',', start), r.size());
        std::string id = r.substr(start, end - start);
        if (!isId(id)) return fail(fmt::format("ads-ready: \"{}\" is not a placement id", id));
        c.ready.insert(id);
        start = end + 1;
      }
    }
  }
  if (o.adSeconds) {
    if (!validSeconds(*o.adSeconds)) return fail("ad-seconds must be from 0 to 3600");
    c.adSeconds = *o.adSeconds;
  }
  if (o.handshake) {
    if (!validHandshake(*o.handshake)) return fail("handshake must be 801, 802 or none");
    c.handshake = *o.handshake == "none" ? "" : *o.handshake;
  }
  config = std::move(c);
  return true;
}

std::string timelineText(const PluginEvent& e) {
  switch (e.kind) {
    case PluginEvent::Kind::Message:
      return "plugin " + e.function + joinQuoted(e.args.begin(), e.args.end());
    case PluginEvent::Kind::Call:
      if (e.function == "getGameProgress" && !e.args.empty()) {
        // id, parameter, then the values; the "strNull" fillers of unused slots are left out.
        auto end = e.args.end();
        while (end - e.args.begin() > 2 && *(end - 1) == "strNull") --end;
        return "event" + joinQuoted(e.args.begin(), end);
      }
      return "sdk " + e.function + joinQuoted(e.args.begin(), e.args.end());
    case PluginEvent::Kind::Query: {
      std::string s = "sdk " + e.function + joinQuoted(e.args.begin(), e.args.end());
      // The application configuration carries the advertising id; it stays out of the timeline.
      if (e.function != "U3dCallIOSBackAppIdCpId") s += " -> " + quoteIfNeeded(e.answer);
      return s;
    }
  }
  return {};
}

// ---- the plug-in and its pump ----

struct DesktopPlugin::State {
  struct Pending {
    double due;
    uint64_t seq;
    std::string operation, arg;
  };
  World* world = nullptr;
  std::string target;
  std::vector<Pending> pending;
  uint64_t nextSeq = 1;
  Observer observer;
  std::vector<World*> pumped;

  double now() const { return world ? world->time().realtimeSinceStartup : 0; }
};

namespace {

// Delivers the plug-in's due messages at the start of a frame's inbox phase, by real time.
class DesktopPluginPump final : public WorldSystem {
 public:
  DesktopPluginPump(std::shared_ptr<DesktopPlugin::State> s, World& w) : s_(std::move(s)), w_(w) {}
  // The world is going: the plug-in, which may outlive it, forgets it.
  ~DesktopPluginPump() override {
    if (s_->world == &w_) s_->world = nullptr;
    std::erase(s_->pumped, &w_);
  }
  void onInbox() override {
    if (s_->world != &w_ || s_->pending.empty()) return;
    double now = s_->now();
    std::vector<DesktopPlugin::State::Pending> due;
    std::erase_if(s_->pending, [&](auto& p) {
      if (p.due > now) return false;
      due.push_back(std::move(p));
      return true;
    });
    std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& p : due) {
      if (s_->observer) s_->observer({PluginEvent::Kind::Message, p.operation, {p.arg}, {}});
      w_.postMessage(s_->target, p.operation, std::string(p.arg));
    }
  }

 private:
  std::shared_ptr<DesktopPlugin::State> s_;
  World& w_;
};

}  // namespace

DesktopPlugin::DesktopPlugin(DesktopPluginConfig config)
    : config_(std::move(config)), state_(std::make_shared<State>()) {
  state_->target = config_.target;
}

DesktopPlugin::~DesktopPlugin() = default;

void DesktopPlugin::attach(World& world) {
  PluginBridge::attach(world);
  state_->world = &world;
  if (std::find(state_->pumped.begin(), state_->pumped.end(), &world) == state_->pumped.end()) {
    world.addSystem<DesktopPluginPump>(state_, world);
    state_->pumped.push_back(&world);
  }
  if (!config_.handshake.empty()) {
    if (!config_.companyName.empty())
      schedule(config_.handshakeDelay, "GetCompanyName", config_.companyName);
    schedule(config_.handshakeDelay, "SDKCallU3D", config_.handshake);
  }
}

void DesktopPlugin::setObserver(Observer observer) { state_->observer = std::move(observer); }

bool DesktopPlugin::openAnalytics(const std::filesystem::path& file, std::string* error) {
  std::ofstream out(file, std::ios::app | std::ios::binary);
  if (!out) {
    if (error) *error = fmt::format("analytics file {} cannot be opened for writing", file.string());
    return false;
  }
  analytics_ = std::move(out);
  analyticsFile_ = file;
  analyticsFailed_ = false;
  return true;
}

void DesktopPlugin::schedule(double delay, std::string operation, std::string arg) {
  state_->pending.push_back(
      {state_->now() + delay, state_->nextSeq++, std::move(operation), std::move(arg)});
}

void DesktopPlugin::logError(const std::string& text) const {
  if (state_->world) state_->world->log().error(text);
}

std::string DesktopPlugin::answerFor(const std::string& id) const {
  if (auto it = config_.answers.find(id); it != config_.answers.end()) return it->second;
  bool ready = config_.allReady || config_.ready.count(id);
  return ready ? "1" : "0";
}

std::string DesktopPlugin::queryState(const std::string& id) {
  json d = json::object();
  d["id"] = id;
  d["state"] = config_.state;
  d["timeInterval"] = config_.timeInterval;
  d["totalClickTime"] = config_.totalClickTime;
  d["act"] = config_.act;
  schedule(0, "ThreadGetState", d.dump(-1, ' ', false, json::error_handler_t::replace));
  return config_.state;
}

void DesktopPlugin::recordEvent(const std::vector<std::string>& args) {
  if (!analytics_.is_open() || analyticsFailed_) return;
  json line = json::object();
  line["time"] = state_->now();
  line["event"] = args.empty() ? "" : args[0];
  line["parameter"] = args.size() > 1 ? args[1] : "";
  line["values"] = json::array();
  for (size_t i = 2; i < args.size(); ++i) line["values"].push_back(args[i]);
  analytics_ << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  analytics_.flush();
  if (!analytics_) {
    analyticsFailed_ = true;
    logError(fmt::format("analytics file {} cannot be written; later events are not recorded",
                         analyticsFile_.string()));
  }
}

void DesktopPlugin::callStatic(std::string_view className, std::string_view function,
                               const std::vector<std::string>& args) {
  if (className != config_.className)
    throw std::runtime_error(fmt::format("class {} not found", className));
  if (state_->observer) state_->observer({PluginEvent::Kind::Call, std::string(function), args, {}});
  const std::string id = args.empty() ? std::string() : args[0];
  if (function == "U3dCallIOS") {
    const std::string ready = answerFor(id);
    if (ready.substr(0, ready.find(',')) != "1") return;
    if (config_.rewarded.count(id)) schedule(config_.adSeconds, "SDKCallU3D", id);
    if (auto it = config_.closeMessages.find(id); it != config_.closeMessages.end())
      schedule(config_.adSeconds, "SDKCallU3D", it->second);
    if (auto it = config_.images.find(id); it != config_.images.end()) {
      json m = json::object();
      m["id"] = id;
      m["title"] = it->second.title;
      m["message"] = it->second.message;
      m["image"] = it->second.image;
      m["adRPB"] = it->second.adRPB;
      schedule(0, "GetImageBytes", m.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    return;
  }
  if (function == "getGameProgress") {
    recordEvent(args);
    return;
  }
  if (function == "U3dCallAdListener" || function == "TestReport") return;
  if (function == "getAndRe") {
    queryState(id);
    return;
  }
  throw std::runtime_error(fmt::format("no static method {}", function));
}

std::string DesktopPlugin::callStaticString(std::string_view className, std::string_view function,
                                            const std::vector<std::string>& args) {
  if (className != config_.className)
    throw std::runtime_error(fmt::format("class {} not found", className));
  const std::string id = args.empty() ? std::string() : args[0];
  std::string answer;
  if (function == "U3dCallIOSBackString") {
    answer = answerFor(id);
  } else if (function == "getAndRe") {
    answer = queryState(id);
  } else if (function == "U3dCallSDKBackStatus") {
    answer = "0";
  } else if (function == "U3dCallIOSBackAppIdCpId") {
    answer = config_.appConfig.dump(-1, ' ', false, json::error_handler_t::replace);
  } else {
    throw std::runtime_error(fmt::format("no static method {}", function));
  }
  if (state_->observer)
    state_->observer({PluginEvent::Kind::Query, std::string(function), args, answer});
  return answer;
}

std::shared_ptr<DesktopPlugin> makeDesktopPlugin(const std::filesystem::path& configFile,
                                                 const DesktopPluginOptions& options,
                                                 const std::filesystem::path& analyticsFile,
                                                 std::string* error) {
  auto config = DesktopPluginConfig::load(configFile, error);
  if (!config || !applyOptions(*config, options, error)) return nullptr;
  auto plugin = std::make_shared<DesktopPlugin>(std::move(*config));
  if (!analyticsFile.empty() && !plugin->openAnalytics(analyticsFile, error)) return nullptr;
  return plugin;
}

}  // namespace valkor
