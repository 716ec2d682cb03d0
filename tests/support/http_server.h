#pragma once
// A local HTTP server for tests, on 127.0.0.1 and a port the system picks, serving fixed answers
// by path from its own thread. Stopped and joined when it goes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace valkor {
class World;
struct HttpTransfer;
}

namespace valkor::test {

class LocalHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::string location;  // a Location header when not empty
  };

  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Serves `answer` at `path` (a GET of any other path answers 404).
  void serve(const std::string& path, Answer answer);
  void serve(const std::string& path, std::string body,
             std::string contentType = "text/plain; charset=utf-8") {
    serve(path, Answer{200, std::move(contentType), std::move(body), {}});
  }
  // Answers `path` only after `seconds` (for time-outs).
  void delay(const std::string& path, double seconds);

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path = "/") const;
  // Requests so far, in order: the path of a GET, "POST <path>" for a POST (answered from the
  // same table).
  std::vector<std::string> requests() const;
  // The bodies of the POSTs so far, in order.
  std::vector<std::string> bodies() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, double> delays_;
  std::vector<std::string> requests_;
  std::vector<std::string> bodies_;
};

// Steps the world (with short sleeps, since the server answers in real time) until `done` holds,
// for at most `seconds` of wall time. True when it held.
bool stepUntil(World& w, const std::function<bool()>& done, double seconds = 10);

// PNG file bytes of a picture of one colour (RGBA bytes).
std::vector<uint8_t> pngBytes(int width, int height, uint32_t rgba = 0xff0000ffu);

}  // namespace valkor::test
