/*
 * Answers HTTP requests on a background thread from tables that the test fills, and logs each GET
 * and POST it handles. Handler and test share the tables and logs, so both sides take `mutex_` for
 * them. stepUntil is the test's side of the exchange: it keeps the world running while real time
 * passes for the server.
 */
#include "support/http_server.h"

#include <chrono>
#include <functional>

#include <httplib.h>
#include <stb_image_write.h>

#include "engine/world.h"

namespace valkor::test {

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Answer a;
    bool found = false;
    double wait = 0;
    {
      // The lock covers only the table lookups and logging. Sleeping under it would block serve,
      // requests and other handlers for the whole delay. A delayed request is thus visible in
      // requests() before its answer goes out.
      std::lock_guard lock(mutex_);
      requests_.push_back(req.method == "GET" ? req.path : req.method + " " + req.path);
      if (req.method != "GET") bodies_.push_back(req.body);
      if (auto it = answers_.find(req.path); it != answers_.end()) {
        a = it->second;
        found = true;
      }
      if (auto it = delays_.find(req.path); it != delays_.end()) wait = it->second;
    }
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    // Comes after the sleep, so a path with a delay but no answer gives a late 404.
    if (!found) {
      res.status = 404;
      res.set_content("<html><body>not found</body></html>", "text/html");
      return;
    }
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    res.set_content(a.body, a.contentType.c_str());
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  // Binding happens here and not on the thread, so `port_` is known before anyone asks for url().
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits up to 500 times 2 ms, about a second, for the server to start accepting requests.
  for (int i = 0; i < 500 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

LocalHttpServer::~LocalHttpServer() {
  // Stopping makes listen_after_bind return; without it the join would wait forever.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void LocalHttpServer::serve(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

void LocalHttpServer::delay(const std::string& path, double seconds) {
  std::lock_guard lock(mutex_);
  delays_[path] = seconds;
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpServer::requests() const {
  // Returns a copy, since a handler may append to the log once the lock is released.
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> LocalHttpServer::bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

bool stepUntil(World& w, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (int i = 0; i < 1'000'000; ++i) {
    // Tested before stepping, so a condition that already holds costs no frame.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    w.step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

std::vector<uint8_t> pngBytes(int width, int height, uint32_t rgba) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // Red is the highest byte: 0xff0000ff becomes 255, 0, 0, 255, an opaque red, whatever the
    // machine's byte order.
    pixels[i] = static_cast<uint8_t>(rgba >> 24);
    pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
    pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
    pixels[i + 3] = static_cast<uint8_t>(rgba);
  }
  std::vector<uint8_t> out;
  // The encoder hands its bytes to the callback, which appends them to `out`; if encoding fails,
  // `out` stays empty. The last argument is the row length in bytes, four per pixel.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        auto* b = static_cast<uint8_t*>(data);
        o->insert(o->end(), b, b + size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

}  // namespace valkor::test
