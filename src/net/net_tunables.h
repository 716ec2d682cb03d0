/*
 * Defines the limits and intervals of the networking layer as constants, each with a unit and a
 * description, and gathers their addresses in one list. Each command class takes a pair of them:
 * the refill sets the sustained rate, the burst how much may come at once.
 */
#pragma once
// The server's tunables of the networking layer (see engine/tunable.h). A world's network manager
// holds their values: NetworkManager::of(world).tunables().

#include <vector>

#include "engine/tunable.h"

namespace valkor::tunable {

// Command rate classes: a token bucket per connection and class.
inline constexpr TunableDef kRateNormalPerSecond{"net.rate.normal.per_second", "messages/s", 60, 0.1, 100000,
                                                 "refill of the normal command class"};
// A bucket of 120 refilled at 60 a second goes from empty to full in 2 seconds. The frequent pair
// (240 at 120) and the rare pair (8 at 4) keep the same ratio.
inline constexpr TunableDef kRateNormalBurst{"net.rate.normal.burst", "messages", 120, 1, 100000,
                                             "burst of the normal command class", true};
inline constexpr TunableDef kRateFrequentPerSecond{"net.rate.frequent.per_second", "messages/s", 120, 0.1, 100000,
                                                   "refill of the frequent class (movement, aim)"};
inline constexpr TunableDef kRateFrequentBurst{"net.rate.frequent.burst", "messages", 240, 1, 100000,
                                               "burst of the frequent class", true};
inline constexpr TunableDef kRateRarePerSecond{"net.rate.rare.per_second", "messages/s", 4, 0.01, 100000,
                                               "refill of the rare class (requests made a few times a session)"};
inline constexpr TunableDef kRateRareBurst{"net.rate.rare.burst", "messages", 8, 1, 100000,
                                           "burst of the rare class", true};
// At a limit of 20, three dropped messages a second add a net 2 a second, so the score passes the
// limit after a little over 10 seconds; one a second does not build up.
inline constexpr TunableDef kViolationLimit{
    "net.violation_limit", "score", 20, 1, 100000,
    "misbehaviour score (+1 a dropped message, -1 a second) above which a connection is dropped"};
inline constexpr TunableDef kSendInterval{"net.send_interval", "s", 0.1, 0.01, 60,
                                          "real seconds between two state updates of a component that sets none"};
inline constexpr TunableDef kPeersPerAddress{"net.peers_per_address", "peers", 8, 1, 4096,
                                             "connections one network address may hold at once", true};
inline constexpr TunableDef kGreetTimeout{"net.greet_timeout", "s", 5, 0.1, 3600,
                                          "a connection that has not greeted within this time is dropped"};
inline constexpr TunableDef kSceneLoadTimeout{
    "net.scene_load_timeout", "s", 30, 0.1, 3600,
    "a connection that has not reported a scene change loaded within this time is dropped"};

// The pointers stay valid for the whole program, because inline constexpr variables have static
// storage and one address across translation units. The list is kept by hand: a definition added
// above but not here is absent from it.
inline std::vector<const TunableDef*> netTunables() {
  return {&kRateNormalPerSecond, &kRateNormalBurst,   &kRateFrequentPerSecond, &kRateFrequentBurst,
          &kRateRarePerSecond,   &kRateRareBurst,     &kViolationLimit,        &kSendInterval,
          &kPeersPerAddress,     &kGreetTimeout,      &kSceneLoadTimeout};
}

}  // namespace valkor::tunable
