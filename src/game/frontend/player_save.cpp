#include "game/frontend/player_save.h"

#include <cmath>
#include <random>

#include <fmt/format.h>

#include "game/core/valkor.h"
#include "game/core/game_manager.h"
#include "platform/services.h"

namespace valkor {

std::string PlayerSave::GenerateUID(World& w) {
  using namespace std::chrono;
  double since = duration<double>(platform(w).wallClock->now().time_since_epoch()).count() - 8 * 3600.0;
  auto a = static_cast<uint64_t>(std::llround(std::max(0.0, since)));
  auto b = static_cast<uint64_t>(std::llround(w.time().time * 1'000'000.0));
  // The id must differ between devices even when two matches run with the same seed, so its random
  // part comes from the machine, not from the match's generator.
  std::random_device device;
  auto c = static_cast<uint64_t>(device() % 1'000'000'000u);
  return fmt::format("{:X}-{:X}-{:X}", a, b, c);
}

void PlayerSave::onStart() {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!gm) gm = world().findObjectOfType<GameManager>();
  if (!gm || !gm->UserID.empty()) return;
  world().log().info("UID is not assigned");
  Prefs& prefs = *platform(world()).prefs;
  gm->UserID = prefs.getString("UID");
  if (gm->UserID.empty()) {
    gm->UserID = GenerateUID(world());
    // The id holds for this run either way; a later start that cannot read it makes another.
    if (WriteStatus st = prefs.setString("UID", gm->UserID); !st)
      world().log().error("UID could not be saved: " + st.reason);
  }
}

}  // namespace valkor
