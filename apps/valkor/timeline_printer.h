#pragma once
// Prints the timeline, one event a line stamped with the scene's game time, and keeps a digest of
// every timeline line so that two runs can be compared by one number. With `verbose` the game's log
// lines are printed among them, stamped the same way, and left out of the digest.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace valkor {

class TimelinePrinter {
 public:
  TimelinePrinter(World& world, std::FILE* out, bool verbose);
  ~TimelinePrinter();

  // A timeline line: printed and hashed.
  void line(std::string_view kind, std::string_view text);
  // A stamped line that is not part of the digest (a view of the state, not an event).
  void unhashed(std::string_view kind, std::string_view text) { print(kind, text); }
  // A summary line: printed without a stamp, not part of the digest.
  void summary(const std::string& text);
  std::string digest() const;
  uint64_t lines() const { return lines_; }

 private:
  // Prints one stamped line and returns it.
  std::string print(std::string_view kind, std::string_view text);

  World& world_;
  std::FILE* out_;
  int timelineSub_ = 0;
  int logSub_ = 0;
  uint64_t hash_ = 1469598103934665603ULL;  // FNV-1a 64
  uint64_t lines_ = 0;
};

class Session;

// "result: win rank 1", "result: lose rank N" or "result: none", as the local player's match ended.
std::string resultLine(Session& session);
// "result-screen rank #n/N kills k coins c": the values of the result screen on show, or
// "result-screen none".
std::string resultScreenLine(World& world);

}  // namespace valkor
