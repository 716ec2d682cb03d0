/*
 * Runs HTTP requests on a libcurl multi handle without blocking, handing each caller a shared
 * transfer that fills in later. A request is checked, given its own easy handle and put on the
 * running list; each poll then lets libcurl move data into the transfer's body, and completed
 * handles have their outcome copied out before they are released. The world side queues one poll
 * at a time and queues another while transfers remain. The running list has no lock, so calls on
 * one client must not overlap.
 */
#include "platform/http.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "platform/services.h"

namespace valkor {

namespace {

// Only `s` is lowered, so `prefix` must already be in lower case or its capitals never match.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

void globalInit() {
  // libcurl's global setup must run once before any handle is made; call_once keeps that true when
  // several threads arrive together.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool isHttpUrl(std::string_view url) {
  size_t rest = 0;
  if (startsWithNoCase(url, "http://"))
    rest = 7;
  else if (startsWithNoCase(url, "https://"))
    rest = 8;
  else
    return false;
  if (rest >= url.size()) return false;
  char c = url[rest];
  if (c == '/' || c == '?' || c == '#') return false;
  // No white space or control characters anywhere: a valid address has them escaped.
  return std::none_of(url.begin(), url.end(), [](char ch) {
    auto u = static_cast<unsigned char>(ch);
    return u <= ' ' || u == 0x7f;
  });
}

struct CurlHttp::State {
  // Held by unique_ptr because libcurl keeps its raw address for the write callback; the object
  // must not move when the vector grows.
  struct Running {
    CURL* easy = nullptr;
    std::shared_ptr<HttpTransfer> transfer;
    size_t maxBytes = 0;
    bool overLimit = false;
    curl_slist* headers = nullptr;  // freed after the handle that uses it
    Running() = default;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
      if (headers) curl_slist_free_all(headers);
    }
  };
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Running>> running;

  static size_t write(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Running*>(user);
    size_t n = size * count;
    auto& body = r->transfer->body;
    // The body never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100 and 80
    // bytes stored, a piece of 30 is over the remaining 20 and none of it is kept.
    if (n > r->maxBytes - body.size()) {
      r->overLimit = true;
      return 0;  // aborts the transfer
    }
    body.insert(body.end(), data, data + n);
    return n;
  }

  // Must run while the easy handle is alive: the status is read from it, and the content type it
  // returns is memory owned by the handle, copied here into the transfer.
  void finish(Running& r, CURLcode code) {
    HttpTransfer& t = *r.transfer;
    long status = 0;
    curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
    t.status = status;
    char* type = nullptr;
    if (curl_easy_getinfo(r.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
      t.contentType = type;
    // The limit comes first because an abort from write() reaches here as a general write error.
    // Transport errors come before the status, since a transfer that broke off midway may already
    // have a 200.
    if (r.overLimit || code == CURLE_FILESIZE_EXCEEDED)
      t.error = "the answer is larger than " + std::to_string(r.maxBytes) + " bytes";
    else if (code != CURLE_OK)
      t.error = curl_easy_strerror(code);
    else if (status < 200 || status > 299)
      t.error = "HTTP status " + std::to_string(status);
    t.succeeded = t.error.empty();
    if (!t.succeeded) t.body.clear();
    t.isDone = true;
  }
};

CurlHttp::CurlHttp() : state_(std::make_unique<State>()) {}

CurlHttp::~CurlHttp() {
  // Callers may still hold these transfers, so each is marked done to end their waiting. Easy
  // handles leave the multi handle before either is cleaned up, and the header lists go last, with
  // the state.
  for (auto& r : state_->running) {
    if (state_->multi) curl_multi_remove_handle(state_->multi, r->easy);
    curl_easy_cleanup(r->easy);
    r->transfer->error = "cancelled";
    r->transfer->body.clear();
    r->transfer->isDone = true;
  }
  if (state_->multi) curl_multi_cleanup(state_->multi);
}

std::shared_ptr<HttpTransfer> CurlHttp::get(HttpRequest request) {
  auto t = std::make_shared<HttpTransfer>();
  t->url = request.url;
  auto refuse = [&](std::string why) {
    t->error = std::move(why);
    t->isDone = true;
    return t;
  };
  if (!isHttpUrl(request.url)) return refuse("refused: only http and https addresses are fetched");
  if (request.method != "GET" && request.method != "POST") return refuse("refused: only GET and POST are sent");
  globalInit();
  // Made on the first accepted request and reused by later ones, so a client that only refuses
  // never creates it.
  if (!state_->multi) state_->multi = curl_multi_init();
  if (!state_->multi) return refuse("no HTTP client");
  CURL* easy = curl_easy_init();
  if (!easy) return refuse("no HTTP client");

  auto r = std::make_unique<State::Running>();
  r->easy = easy;
  r->transfer = t;
  r->maxBytes = request.maxBytes > 0 ? request.maxBytes : HttpRequest::kTextLimit;
  double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : HttpRequest::kDefaultTimeout;
  // Capped at an hour before the conversion, so a huge value cannot overflow the long: 15 seconds
  // gives 15000 ms, and anything above 3600 gives 3600000.
  long timeoutMs = static_cast<long>(std::min(timeout, 3600.0) * 1000);

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10'000L));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBytes));
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &State::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, r.get());
  if (request.method == "POST") {
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once; otherwise
    // the body would be measured up to its first zero byte. The copy is needed because `request`
    // is gone when get() returns.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    std::string type = "Content-Type: " + request.contentType;
    r->headers = curl_slist_append(nullptr, type.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r->headers);
  }
  if (curl_multi_add_handle(state_->multi, easy) != CURLM_OK) {
    // The handle goes first; `r` then frees the header list as the function returns.
    curl_easy_cleanup(easy);
    return refuse("no HTTP client");
  }
  state_->running.push_back(std::move(r));
  return t;
}

void CurlHttp::poll() {
  if (!state_->multi || state_->running.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(state_->multi, &stillRunning);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(state_->multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Both values are taken out now because the message is no longer valid once its handle is
    // removed from the multi handle.
    CURL* easy = msg->easy_handle;
    CURLcode code = msg->data.result;
    auto it = std::find_if(state_->running.begin(), state_->running.end(),
                           [easy](auto& r) { return r->easy == easy; });
    if (it == state_->running.end()) continue;
    state_->finish(**it, code);
    curl_multi_remove_handle(state_->multi, easy);
    curl_easy_cleanup(easy);
    // Destroys the Running and with it the header list, which is why the easy handle is cleaned up
    // before this.
    state_->running.erase(it);
  }
}

size_t CurlHttp::running() const { return state_->running.size(); }

namespace {

// Whether the world's inbox has a poll of its client queued.
struct HttpPolling {
  bool queued = false;
};

// Polls the world's client in the inbox phase of each frame while transfers run. Queued as inbox
// work rather than as a world system, so a transfer may start from any phase of the frame (also
// from inside another system's inbox) without changing the frame's list of systems.
void queuePoll(World& w) {
  HttpPolling& p = w.state<HttpPolling>();
  if (p.queued) return;
  p.queued = true;
  w.post([&w] {
    // Cleared before polling, so that the queuePoll call below can queue the next round instead of
    // returning early.
    w.state<HttpPolling>().queued = false;
    auto& http = platform(w).http;
    if (!http) return;
    http->poll();
    // With nothing left running the chain ends here; the next httpGet starts it again.
    if (http->running() > 0) queuePoll(w);
  });
}

}  // namespace

std::shared_ptr<HttpTransfer> httpGet(World& w, HttpRequest request) {
  auto& http = platform(w).http;
  // A client already set on the world is used as it is; libcurl is only the default.
  if (!http) http = std::make_shared<CurlHttp>();
  auto t = http->get(std::move(request));
  // A refused request adds nothing to the running list, so on an idle client it queues no poll and
  // its transfer is already done.
  if (http->running() > 0) queuePoll(w);
  return t;
}

}  // namespace valkor
