#include "spectator_server.h"

#include "stop_signal.h"

#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cmath>

#include "spectator_page.h"

namespace valkor {

namespace {

// The stream's pace: a fresh state is looked for this often; at most one event goes out per look.
constexpr auto kStreamPoll = std::chrono::milliseconds(20);
// A comment line keeps an idle stream (a paused replay) from looking dead to proxies and browsers.
constexpr auto kKeepAlive = std::chrono::seconds(1);
// Each stream ends after this long and the page's event source reconnects at once (the stream's
// retry field): a viewer that went away frees its place within seconds, and no request stays open
// for long (a headless browser's virtual clock, for one, stands still while a request is open).
constexpr auto kStreamLength = std::chrono::seconds(2);

}  // namespace

SpectatorServer::SpectatorServer(const MapData& map, int maxViewers, bool replay)
    : mapJson_(mapJson(map)), maxViewers_(maxViewers > 0 ? maxViewers : kDefaultViewers), replay_(replay) {}

SpectatorServer::~SpectatorServer() { stop(); }

bool SpectatorServer::stopRequested() { return valkor::stopRequested(); }

std::shared_ptr<const SpectatorServer::Snapshot> SpectatorServer::latest() const {
  std::lock_guard<std::mutex> lock(mu_);
  return latest_;
}

void SpectatorServer::publish(const SpectatorState& state) {
  std::shared_ptr<Snapshot> buffer = std::move(spare_);
  if (!buffer) buffer = std::make_shared<Snapshot>();
  if (!itemsJson_ || state.items != lastItems_) {
    lastItems_ = state.items;
    auto items = std::make_shared<std::string>();
    writeSpectatorItemsJson(state.items, *items);
    itemsJson_ = std::move(items);
    ++itemsVersion_;
  }
  writeSpectatorJson(state, buffer->json, false);
  buffer->items = itemsJson_;
  buffer->itemsVersion = itemsVersion_;
  swapIn(std::move(buffer));
}

void SpectatorServer::publishJson(std::string json) {
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->json = std::move(json);
  // Whatever items it holds, the next state published sends its own to everyone.
  itemsJson_.reset();
  snapshot->itemsVersion = ++itemsVersion_;
  swapIn(std::move(snapshot));
}

void SpectatorServer::swapIn(std::shared_ptr<Snapshot> snapshot) {
  std::shared_ptr<const Snapshot> before;
  {
    std::lock_guard<std::mutex> lock(mu_);
    before = std::move(latest_);
    latest_ = std::move(snapshot);
  }
  ++version_;
  // Streams copy only the latest snapshot, under the lock: once none holds the one before, it is
  // this thread's alone and the next state is written into it. The fence pairs with the release
  // of the last stream's copy.
  if (before && before.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    spare_ = std::const_pointer_cast<Snapshot>(std::move(before));
  }
}

SpectatorServer::Control SpectatorServer::takeControl() {
  Control c;
  c.paused = paused_.load();
  c.speed = speed_.exchange(0);
  c.seekFrame = seek_.exchange(-1);
  return c;
}

bool SpectatorServer::start(const Address& at, std::string& error) {
  if (server_) return true;
  server_ = std::make_unique<httplib::Server>();
  httplib::Server& s = *server_;
  // Every viewer holds a thread while it watches; a few more serve the page and the refusals.
  int threads = maxViewers_ + 4;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_read_timeout(5, 0);
  s.set_write_timeout(5, 0);
  s.set_payload_max_length(4096);

  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string host = req.get_header_value("Host");
    if (host != hostHeader_ && host != hostHeaderDefault_) {
      res.status = 403;
      res.set_content("wrong host\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto common = [](httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("X-Frame-Options", "DENY");
  };
  s.Get("/", [common](const httplib::Request&, httplib::Response& res) {
    common(res);
    res.set_content(kSpectatorPage, "text/html; charset=utf-8");
  });
  s.Get("/map", [this, common](const httplib::Request&, httplib::Response& res) {
    common(res);
    res.set_content(mapJson_, "application/json");
  });
  s.Get("/events", [this, common](const httplib::Request&, httplib::Response& res) {
    common(res);
    if (viewers_.fetch_add(1) >= maxViewers_) {
      --viewers_;
      res.status = 503;
      res.set_header("Retry-After", "10");
      res.set_content("too many viewers\n", "text/plain");
      return;
    }
    auto sent = std::make_shared<uint64_t>(0);
    auto sentItems = std::make_shared<uint64_t>(0);  // the items this stream sent last (0: none)
    auto event = std::make_shared<std::string>();
    auto started = std::chrono::steady_clock::now();
    auto lastWrite = std::make_shared<std::chrono::steady_clock::time_point>(started);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, sent, sentItems, event, lastWrite, started](size_t, httplib::DataSink& sink) {
          if (stopping_) return false;
          if (std::chrono::steady_clock::now() - started > kStreamLength) {
            sink.done();
            return true;
          }
          uint64_t v = version_.load();
          if (v != *sent) {
            if (auto snap = latest()) {
              // The state is one JSON text: it holds no raw line break, so it is one event.
              event->assign(*sent == 0 ? "retry: 200\ndata: " : "data: ");
              if (snap->items && snap->itemsVersion != *sentItems && !snap->json.empty() && snap->json.back() == '}') {
                // The items go in as the object's last member.
                event->append(snap->json, 0, snap->json.size() - 1);
                event->append(snap->json.size() > 2 ? ",\"items\":" : "\"items\":");
                event->append(*snap->items);
                event->append("}");
              } else {
                event->append(snap->json);
              }
              *sentItems = snap->itemsVersion;
              event->append("\n\n");
              if (!sink.write(event->data(), event->size())) return false;
              *lastWrite = std::chrono::steady_clock::now();
            }
            *sent = v;
          } else if (std::chrono::steady_clock::now() - *lastWrite > kKeepAlive) {
            static const char ping[] = ": keep-alive\n\n";
            if (!sink.write(ping, sizeof ping - 1)) return false;
            *lastWrite = std::chrono::steady_clock::now();
          }
          std::this_thread::sleep_for(kStreamPoll);
          return true;
        },
        [this](bool) { --viewers_; });
  });
  if (replay_) {
    s.Post("/control", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("X-Valkor-Control") != "1") {
        res.status = 403;
        return;
      }
      if (req.has_param("paused")) paused_ = req.get_param_value("paused") == "1";
      if (req.has_param("speed")) {
        char* end = nullptr;
        std::string v = req.get_param_value("speed");
        double d = std::strtod(v.c_str(), &end);
        if (end && *end == 0 && std::isfinite(d) && d >= 0.01 && d <= 1000) speed_ = d;
      }
      if (req.has_param("seek")) {
        char* end = nullptr;
        std::string v = req.get_param_value("seek");
        long long f = std::strtoll(v.c_str(), &end, 10);
        if (end && *end == 0 && f >= 0) seek_ = f;
      }
      res.status = 204;
    });
  }

  bound_ = at;
  if (at.port == 0) {
    int port = s.bind_to_any_port(at.host);
    if (port <= 0 || port > 65535) {
      error = "cannot bind";
      server_.reset();
      return false;
    }
    bound_.port = static_cast<uint16_t>(port);
  } else if (!s.bind_to_port(at.host, at.port)) {
    error = "cannot bind";
    server_.reset();
    return false;
  }
  hostHeader_ = bound_.toString();
  hostHeaderDefault_ = bound_.port == 80 ? bound_.host : hostHeader_;
  installStopSignals();
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return true;
}

void SpectatorServer::stop() {
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

}  // namespace valkor
