#pragma once
// HTTP GET of texts and pictures through libcurl, driven from the world's inbox phase: a transfer
// is started with get(), advances while the world steps (the client never blocks a frame) and is
// done in the inbox of a later frame. Routines wait on it frame by frame:
//   while (!t->isDone) co_await nextFrame();
//
// Downloads are outside input and follow one set of rules:
//   - only http and https addresses; any other scheme (file:, ftp:, data:, ...) is refused before
//     anything is sent, and the refusal is the transfer's error;
//   - redirects are not followed: a 3xx answer is a failure like any answer outside 2xx;
//   - the whole transfer is bounded in time (timeoutSeconds, 0 or less: the default);
//   - the body is capped while it arrives (maxBytes, 0: the default); a longer body, announced or
//     received, aborts the transfer and keeps nothing.
// A transfer that fails carries no body. Loopback addresses never go through a proxy.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace valkor {

class World;

struct HttpRequest {
  static constexpr size_t kTextLimit = 1u << 20;     // 1 MiB
  static constexpr size_t kPictureLimit = 4u << 20;  // 4 MiB
  static constexpr double kDefaultTimeout = 15.0;

  std::string url;
  size_t maxBytes = kTextLimit;
  double timeoutSeconds = kDefaultTimeout;
  // "GET" or "POST"; a POST sends `body` with `contentType`. Any other method is refused.
  std::string method = "GET";
  std::string body{};
  std::string contentType = "application/json";
};

struct HttpTransfer {
  std::string url;
  bool isDone = false;
  // Done with a 2xx answer whose body arrived whole within the limits.
  bool succeeded = false;
  long status = 0;    // the HTTP status, 0 when none arrived
  std::string error;  // why it failed, empty on success
  std::string contentType;
  std::vector<uint8_t> body;

  std::string text() const { return std::string(body.begin(), body.end()); }
};

// True for an address whose scheme is http or https (case-insensitive) followed by "://" and a
// host, without white space or control characters; the check the client and every caller that
// opens addresses share.
bool isHttpUrl(std::string_view url);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts the request (a GET unless it names POST); the transfer is done at once when the
  // request is refused.
  virtual std::shared_ptr<HttpTransfer> get(HttpRequest request) = 0;
  // Advances every running transfer without waiting; finished ones become done.
  virtual void poll() = 0;
  virtual size_t running() const = 0;
};

// The libcurl client.
class CurlHttp final : public HttpClient {
 public:
  CurlHttp();
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::shared_ptr<HttpTransfer> get(HttpRequest request) override;
  void poll() override;
  size_t running() const override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Starts a GET with the world's client (see services.h) and makes the world poll it in its inbox
// phase, so the transfer completes while the world steps.
std::shared_ptr<HttpTransfer> httpGet(World& w, HttpRequest request);

}  // namespace valkor
