// The libcurl client against a local server on 127.0.0.1: what counts as a download, and every
// way one is refused or fails without keeping anything.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/http.h"
#include "platform/services.h"
#include "support/http_server.h"
#include "support/test_world.h"

namespace valkor {
namespace {

using test::LocalHttpServer;

// Starts a download and steps the world until it is done, since the result is picked up through
// the world's frames. If the limit passes first, the test is marked failed but the unfinished
// transfer is still returned, so callers should not assume isDone.
std::shared_ptr<HttpTransfer> fetch(test::TestWorld& tw, HttpRequest r) {
  auto t = httpGet(tw.world(), std::move(r));
  EXPECT_TRUE(test::stepUntil(tw.world(), [&] { return t->isDone; }, 15)) << r.url;
  return t;
}

TEST(Http, AddressesOtherThanHttpAndHttpsAreRefused) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://127.0.0.1/a.txt", true}, {"HTTPS://example.invalid/x", true},
      {"file:///etc/passwd", false},    {"ftp://127.0.0.1/a", false},
      {"data:text/plain,hi", false},    {"http://", false},
      {"http:///path", false},          {"", false},
      {"gopher://x", false},            {"httpx://x", false},
      {"http://a b", false},            {"https://x/\nsdk forged", false},
  };
  for (auto& c : cases) EXPECT_EQ(isHttpUrl(c.url), c.ok) << c.url;
}

TEST(Http, ServesATextWithItsStatusAndType) {
  // Declared before the world, so the world is destroyed first and any transfer ends while the
  // server still exists.
  LocalHttpServer server;
  server.serve("/yhxy.txt", "用户协议 text");
  test::TestWorld tw;
  auto t = fetch(tw, {server.url("/yhxy.txt")});
  EXPECT_TRUE(t->succeeded) << t->error;
  EXPECT_EQ(t->status, 200);
  EXPECT_EQ(t->text(), "用户协议 text");
  EXPECT_NE(t->contentType.find("text/plain"), std::string::npos);
}

TEST(Http, FailuresKeepNoBody) {
  LocalHttpServer server;
  server.serve("/big", std::string(4096, 'x'));
  // The fourth field is the address the redirect points to.
  server.serve("/moved", LocalHttpServer::Answer{302, "text/plain", "moved", "file:///etc/passwd"});
  server.serve("/moved-http",
               LocalHttpServer::Answer{301, "text/plain", "moved", server.url("/big")});
  server.serve("/error", LocalHttpServer::Answer{500, "text/plain", "oops", {}});
  test::TestWorld tw;
  // The cap for /moved-http is 8192 although the target holds 4096 bytes. If the redirect were
  // followed, the download would fit and succeed, so the size limit cannot hide a mistake here.
  struct Case {
    std::string url;
    size_t maxBytes;
    long status;
  } cases[] = {
      {server.url("/missing"), 1024, 404},     // a 404 page with an HTML body
      {server.url("/big"), 1024, 200},         // over the size cap
      {server.url("/moved"), 1024, 302},       // redirect to another scheme, not followed
      {server.url("/moved-http"), 8192, 301},  // redirects are not followed at all
      {server.url("/error"), 1024, 500},
      {"file:///etc/hostname", 1024, 0},       // refused before anything is sent
  };
  for (auto& c : cases) {
    auto t = fetch(tw, {c.url, c.maxBytes});
    EXPECT_FALSE(t->succeeded) << c.url;
    EXPECT_FALSE(t->error.empty()) << c.url;
    EXPECT_TRUE(t->body.empty()) << c.url;
    // The status survives a failure: a body over the cap still reports 200, and 0 means that no
    // answer was received.
    EXPECT_EQ(t->status, c.status) << c.url;
  }
  // /big is requested once by its own case. A second request could only come from following
  // /moved-http.
  auto asked = server.requests();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "/big"), 1) << "the redirect was followed";
}

TEST(Http, AnUnansweredRequestTimesOut) {
  LocalHttpServer server;
  server.serve("/slow", "late");
  server.delay("/slow", 1.5);
  test::TestWorld tw;
  auto start = std::chrono::steady_clock::now();
  // The third field is the time limit, 0.3 s against a server that waits 1.5 s.
  auto t = fetch(tw, {server.url("/slow"), 1024, 0.3});
  EXPECT_FALSE(t->succeeded);
  EXPECT_TRUE(t->body.empty());
  // 1.4 s is below the server's delay, so the transfer must have ended through its own limit and
  // not through the late answer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

TEST(Http, NothingListeningFailsCleanly) {
  std::string url;
  {
    // The server lives only in this block, so its address is well formed but nobody answers there
    // afterwards.
    LocalHttpServer server;
    url = server.url("/gone");
  }
  test::TestWorld tw;
  auto t = fetch(tw, {url});
  EXPECT_FALSE(t->succeeded);
  EXPECT_EQ(t->status, 0);
}

TEST(Http, TransfersStillRunningWhenTheWorldGoesAreCancelled) {
  LocalHttpServer server;
  server.serve("/slow", "late");
  server.delay("/slow", 1);
  std::shared_ptr<HttpTransfer> t;
  {
    test::TestWorld tw;
    // Calls httpGet directly because fetch would wait for the end. The pointer is declared outside
    // the block so that the transfer can be examined after its world is gone.
    t = httpGet(tw.world(), {server.url("/slow")});
    tw.stepFrames(2);
  }
  // Cancelling also sets isDone, so code waiting on the transfer is not left hanging.
  EXPECT_TRUE(t->isDone);
  EXPECT_FALSE(t->succeeded);
}

}  // namespace
}  // namespace valkor
