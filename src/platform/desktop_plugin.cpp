/*
 * Simulates an advertising and analytics plug-in from a JSON configuration. The text is read into
 * a checked record, copied into a DesktopPluginConfig and may then be overridden by options.
 * Queries are answered at once, while messages to the game are queued with a due time in a State,
 * from which a pump system posts them into the world during its inbox phase. Plug-in and pump
 * share the State by pointer because either may be destroyed first. Messages are delivered only
 * once attach has installed the pump.
 */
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

// An id is 1 to 16 decimal digits. It stays text throughout, so "07" and "7" are different
// placements.
bool isId(std::string_view s) {
  return !s.empty() && s.size() <= 16 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool validHandshake(std::string_view h) { return h == "801" || h == "802" || h == "none"; }

// The same range as the file's adSeconds, so an option cannot set what the file may not. Infinity
// and NaN are refused.
bool validSeconds(double s) { return std::isfinite(s) && s >= 0 && s <= 3600; }

// Leaves a plain word as it is and writes anything else as a JSON string, so that a timeline line
// can be split at its spaces. The bytes are taken as unsigned because those of non-ASCII UTF-8
// text could otherwise be negative and pass for control characters.
std::string quoteIfNeeded(const std::string& s) {
  bool plain = !s.empty() && std::none_of(s.begin(), s.end(), [](unsigned char c) {
    return c <= ' ' || c == '"' || c == 0x7f;
  });
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  return plain ? s : json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Puts a space before each argument, so the result can be appended directly to a word and an empty
// range adds nothing.
std::string joinQuoted(std::vector<std::string>::const_iterator b,
                       std::vector<std::string>::const_iterator e) {
  std::string out;
  for (auto it = b; it != e; ++it) {
    out += ' ';
    out += quoteIfNeeded(*it);
  }
  return out;
}

// The file's records. Every member is optional (the defaults are those of DesktopPluginConfig)
// and typed strictly; what the types cannot say (placement ids, "ready"'s two forms) each record
// checks itself.
std::string checkIds(const char* what, const std::set<std::string>& ids) {
  // The result is the reason for the first bad id; an empty text means that all are valid.
  for (const std::string& id : ids)
    if (!isId(id)) return fmt::format("{}: \"{}\" is not a placement id", what, id);
  return {};
}
template <class V>
std::string checkIdKeys(const char* what, const std::map<std::string, V>& m) {
  for (const auto& [id, v] : m)
    if (!isId(id)) return fmt::format("{}: \"{}\" is not a placement id", what, id);
  return {};
}

// These defaults repeat the literals of DesktopPluginConfig and have to change with them: a
// "state" object that gives some members takes the others from here.
struct StateRecord {
  std::string state = "1", timeInterval = "30", totalClickTime = "0", act = "0";
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(state), VALKOR_OPTIONAL(timeInterval), VALKOR_OPTIONAL(totalClickTime),
                        VALKOR_OPTIONAL(act))
};

struct ImageRecord {
  std::string title, message, image, adRPB;
  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(title), VALKOR_OPTIONAL(message), VALKOR_OPTIONAL(image),
                        VALKOR_OPTIONAL(adRPB))
};

// One default configuration supplies the initial values of the record below, so those members keep
// the same defaults in both types.
const DesktopPluginConfig& defaults() {
  static const DesktopPluginConfig d;
  return d;
}

struct StandInFile {
  std::string comment;
  std::string className = defaults().className, target = defaults().target, handshake = defaults().handshake;
  double handshakeDelay = defaults().handshakeDelay, adSeconds = defaults().adSeconds;
  ordered_json ready = "all";  // "all", "none" or a list of placement ids
  std::map<std::string, std::string> answers, closeMessages;
  std::vector<std::string> rewarded;
  std::optional<StateRecord> state;
  std::string companyName;
  ordered_json appConfig = ordered_json::object();
  std::map<std::string, ImageRecord> images;

  VALKOR_CONTENT_RECORD(VALKOR_OPTIONAL(comment), VALKOR_OPTIONAL(className), VALKOR_OPTIONAL(target),
                        VALKOR_OPTIONAL(handshake), VALKOR_OPTIONAL(handshakeDelay, record::between(0, 3600)),
                        VALKOR_OPTIONAL(ready), VALKOR_OPTIONAL(answers), VALKOR_OPTIONAL(adSeconds, record::between(0, 3600)),
                        VALKOR_OPTIONAL(rewarded), VALKOR_OPTIONAL(closeMessages), VALKOR_OPTIONAL(state),
                        VALKOR_OPTIONAL(companyName), VALKOR_OPTIONAL(appConfig), VALKOR_OPTIONAL(images))

  std::string recordCheck() const {
    // An empty handshake is accepted too and has the same effect as "none".
    if (!handshake.empty() && !validHandshake(handshake)) return "handshake must be \"801\", \"802\" or \"none\"";
    if (!readyIds()) return "ready must be \"all\", \"none\" or a list of placement ids";
    if (!appConfig.is_object()) return "appConfig must be an object";
    std::set<std::string> ids(rewarded.begin(), rewarded.end());
    // All four checks run while the list is built; the first reason in this order is the one
    // reported.
    for (const std::string& why : {checkIdKeys("answers", answers), checkIds("rewarded", ids),
                                   checkIdKeys("closeMessages", closeMessages), checkIdKeys("images", images)})
      if (!why.empty()) return why;
    return {};
  }
  // The placement ids of a "ready" list; none for "all" and "none"; nothing when invalid.
  std::optional<std::set<std::string>> readyIds() const {
    if (ready.is_string() && (ready == "all" || ready == "none")) return std::set<std::string>{};
    // An empty list is valid and yields an empty set, just as "none" does.
    if (!ready.is_array()) return std::nullopt;
    std::set<std::string> ids;
    for (const ordered_json& v : ready) {
      if (!v.is_string() || !isId(v.get_ref<const std::string&>())) return std::nullopt;
      ids.insert(v.get<std::string>());
    }
    return ids;
  }
};

}  // namespace

std::optional<DesktopPluginConfig> DesktopPluginConfig::fromJsonText(std::string_view text,
                                                                     std::string* error) {
  auto parsed = parseJsonText(text, error);
  if (!parsed) return std::nullopt;
  // Looking for unknown members before the conversion reports a misspelt name, which would
  // otherwise leave its member silently at the default.
  if (std::string unknown = unknownMember<StandInFile>(*parsed); !unknown.empty()) {
    if (error) *error = fmt::format("unknown member \"{}\"", unknown);
    return std::nullopt;
  }
  auto f = recordFromJson<StandInFile>(*parsed, error);
  if (!f) return std::nullopt;
  DesktopPluginConfig c;
  c.className = f->className;
  c.target = f->target;
  // From here on an empty text stands for no handshake; attach tests for that.
  c.handshake = f->handshake == "none" ? "" : f->handshake;
  c.handshakeDelay = f->handshakeDelay;
  c.allReady = f->ready.is_string() && f->ready == "all";
  // The dereference relies on recordCheck having refused every form of `ready` for which readyIds
  // has no value.
  if (!c.allReady) c.ready = *f->readyIds();
  c.answers = std::move(f->answers);
  c.adSeconds = f->adSeconds;
  c.rewarded.insert(f->rewarded.begin(), f->rewarded.end());
  c.closeMessages = std::move(f->closeMessages);
  // Without a "state" object the four values keep the defaults of DesktopPluginConfig.
  if (f->state) {
    c.state = f->state->state;
    c.timeInterval = f->state->timeInterval;
    c.totalClickTime = f->state->totalClickTime;
    c.act = f->state->act;
  }
  c.companyName = std::move(f->companyName);
  c.appConfig = std::move(f->appConfig);
  for (auto& [id, img] : f->images) c.images[id] = {img.title, img.message, img.image, img.adRPB};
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
  // The reason is collected separately so that the file's name can be put in front of it.
  std::string why;
  auto c = fromJsonText(text, &why);
  if (!c && error) *error = fmt::format("{}: {}", file.string(), why);
  return c;
}

bool applyOptions(DesktopPluginConfig& config, const DesktopPluginOptions& o, std::string* error) {
  // The options are applied to a copy that replaces `config` after the last check. A bad handshake
  // therefore cannot leave a new ready list behind.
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
      // The comparison includes r.size() so that a trailing comma is noticed: "12," gives "12" and
      // then an empty id, which is refused. An empty option fails the same way. With "12,7" the
      // start moves from 0 to 3 to 5 and the loop ends.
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
      // Only fillers at the end are dropped, and never the first two arguments: "7", "start",
      // "strNull", "5", "strNull" prints as "event 7 start strNull 5".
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
  // A queued message. `due` is on the clock of now(), in real seconds; `seq` grows with each
  // scheduling and keeps messages with equal due times in the order they were queued.
  struct Pending {
    double due;
    uint64_t seq;
    std::string operation, arg;
  };
  // The world attached last, not owned. It is null before the first attach and after that world's
  // pump has been destroyed.
  World* world = nullptr;
  std::string target;
  std::vector<Pending> pending;
  uint64_t nextSeq = 1;
  Observer observer;
  // Worlds that already hold a pump, so that attaching one again does not install a second.
  std::vector<World*> pumped;

  // Without a world the clock reads 0, so a message queued then has its bare delay as due time.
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
    // Removing the entry matters because a later world could be created at the same address and
    // would then get no pump.
    std::erase(s_->pumped, &w_);
  }
  void onInbox() override {
    // After a move to another world the old world's pump stays installed but idle.
    if (s_->world != &w_ || s_->pending.empty()) return;
    double now = s_->now();
    std::vector<DesktopPlugin::State::Pending> due;
    // Due messages are moved out of the queue before the first is sent. The observer may call back
    // into the plug-in and schedule more, which would disturb a loop over `pending`; such
    // additions wait for a later inbox phase.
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
  // The pump knows only the State, so the receiver's name is copied there.
  state_->target = config_.target;
}

DesktopPlugin::~DesktopPlugin() = default;

void DesktopPlugin::attach(World& world) {
  PluginBridge::attach(world);
  // The world has to be set before anything is scheduled, because schedule reads its clock; the
  // handshake delay would otherwise count from 0.
  state_->world = &world;
  if (std::find(state_->pumped.begin(), state_->pumped.end(), &world) == state_->pumped.end()) {
    world.addSystem<DesktopPluginPump>(state_, world);
    state_->pumped.push_back(&world);
  }
  if (!config_.handshake.empty()) {
    // Both messages have the same delay. Queuing the company name first gives it the lower
    // sequence number, so it arrives before the handshake.
    if (!config_.companyName.empty())
      schedule(config_.handshakeDelay, "GetCompanyName", config_.companyName);
    schedule(config_.handshakeDelay, "SDKCallU3D", config_.handshake);
  }
}

// The observer is kept in the State, where the pump can reach it for delivered messages.
void DesktopPlugin::setObserver(Observer observer) { state_->observer = std::move(observer); }

bool DesktopPlugin::openAnalytics(const std::filesystem::path& file, std::string* error) {
  // Append mode keeps the events of earlier runs, and binary mode keeps the line ends as written.
  // The member stream is replaced only after a successful open, so a failure leaves the previous
  // file in use.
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

// Even a delay of 0 does not deliver at once: the message waits for the pump's inbox phase, so the
// game never receives it inside its own call.
void DesktopPlugin::schedule(double delay, std::string operation, std::string arg) {
  state_->pending.push_back(
      {state_->now() + delay, state_->nextSeq++, std::move(operation), std::move(arg)});
}

// Without an attached world there is no log, and the text is dropped.
void DesktopPlugin::logError(const std::string& text) const {
  if (state_->world) state_->world->log().error(text);
}

// A configured answer is returned as it stands and may be longer than "0" or "1"; callStatic looks
// only at the part before its first comma.
std::string DesktopPlugin::answerFor(const std::string& id) const {
  if (auto it = config_.answers.find(id); it != config_.answers.end()) return it->second;
  bool ready = config_.allReady || config_.ready.count(id);
  return ready ? "1" : "0";
}

// Answers in two ways: the bare state is returned at once, and the full record follows as a
// ThreadGetState message. callStatic ignores the returned value and relies on the message.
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
  // Events are dropped while no file is open or after a write has failed.
  if (!analytics_.is_open() || analyticsFailed_) return;
  json line = json::object();
  line["time"] = state_->now();
  // Missing arguments are written as empty texts, so every line has the same members. The
  // "strNull" fillers stay in the values here, unlike in the timeline.
  line["event"] = args.empty() ? "" : args[0];
  line["parameter"] = args.size() > 1 ? args[1] : "";
  line["values"] = json::array();
  for (size_t i = 2; i < args.size(); ++i) line["values"].push_back(args[i]);
  analytics_ << line.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
  // Flushing after each line brings a write error to light right away and leaves finished lines in
  // the file if the program ends abruptly.
  analytics_.flush();
  if (!analytics_) {
    // The flag limits the error to one log entry; a later successful openAnalytics clears it.
    analyticsFailed_ = true;
    logError(fmt::format("analytics file {} cannot be written; later events are not recorded",
                         analyticsFile_.string()));
  }
}

void DesktopPlugin::callStatic(std::string_view className, std::string_view function,
                               const std::vector<std::string>& args) {
  if (className != config_.className)
    throw std::runtime_error(fmt::format("class {} not found", className));
  // The observer is told before the function is looked at, so a call to an unknown method is seen
  // as well and then throws.
  if (state_->observer) state_->observer({PluginEvent::Kind::Call, std::string(function), args, {}});
  const std::string id = args.empty() ? std::string() : args[0];
  if (function == "U3dCallIOS") {
    const std::string ready = answerFor(id);
    // Without a comma the whole text is compared. "1,5" counts as ready; "10" and "0" do not, and
    // the show then has no effect.
    if (ready.substr(0, ready.find(',')) != "1") return;
    // The reward is queued ahead of the close message, so the game receives them in that order
    // although both have the same delay.
    if (config_.rewarded.count(id)) schedule(config_.adSeconds, "SDKCallU3D", id);
    if (auto it = config_.closeMessages.find(id); it != config_.closeMessages.end())
      schedule(config_.adSeconds, "SDKCallU3D", it->second);
    // The image is sent without waiting for the show to end, so it comes ahead of the messages
    // above unless adSeconds is 0.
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
  // These calls are accepted without any effect beyond the observer's notice.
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
    // The whole configured object is answered as compact JSON, with its members in the order of
    // the configuration.
    answer = config_.appConfig.dump(-1, ' ', false, json::error_handler_t::replace);
  } else {
    throw std::runtime_error(fmt::format("no static method {}", function));
  }
  // A query is reported after its answer is known, since the event carries it. An unknown method
  // has thrown by then and goes unreported, unlike in callStatic.
  if (state_->observer)
    state_->observer({PluginEvent::Kind::Query, std::string(function), args, answer});
  return answer;
}

std::shared_ptr<DesktopPlugin> makeDesktopPlugin(const std::filesystem::path& configFile,
                                                 const DesktopPluginOptions& options,
                                                 const std::filesystem::path& analyticsFile,
                                                 std::string* error) {
  auto config = DesktopPluginConfig::load(configFile, error);
  // Each step writes its own reason to *error, and the first failure ends the set-up. The options
  // come after the file and so win over it.
  if (!config || !applyOptions(*config, options, error)) return nullptr;
  auto plugin = std::make_shared<DesktopPlugin>(std::move(*config));
  // An empty path means that no analytics are recorded. The finished plug-in is not attached yet;
  // that is left to the caller.
  if (!analyticsFile.empty() && !plugin->openAnalytics(analyticsFile, error)) return nullptr;
  return plugin;
}

}  // namespace valkor
