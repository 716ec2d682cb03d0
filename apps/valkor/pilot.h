#pragma once
// The hands on the device in a headless run. Everything it does goes through the world's input
// seam — touches on the stick, drags in the aiming area, touches on the pad's buttons, keys — the
// way a person's fingers would, never by moving the character.
//
//   PilotInput  the fingers: holds the stick, drags, taps pad buttons and keys, frame by frame
//   Pilot       a player: after landing walks to a landed supply crate near it (which offers its
//               contents), else to the nearest item and presses interact, and stays
//               inside the safe zone (toward the next circle's centre when outside it); with a
//               weapon in its hands it turns toward the nearest enemy it can see within the
//               weapon's range, fires in bursts and reloads, and throws a grenade at an enemy
//               that went behind cover near it; it takes a gun with rounds into its hands
//               through the equipped-item shortcuts (also after a throw)
//   InputScript replays scripted input from a file instead:
//
//     12.0 stick 0.5 1.0     # hold the stick at (0.5, 1.0); "stick 0 0" lets it go
//     12.5 press fire        # pad button by name or number: jump 1, fire 2, zoom 3, interact 4,
//     13.0 release fire      #   view 5, sit 6, reload 7, inventory 8
//     13.2 drag 40 0         # a drag of (40, 0) screen pixels in the aiming area
//     14.0 key Escape        # a tap of Escape, N, Return or LeftShift
//     15.0 pointer-move 640 360            # the pointer (a mouse) hovers at (640, 360)
//     15.5 pointer-down 640 360            # it presses there ...
//     15.6 pointer-up 700 360              # ... and lets go here
//     16.0 pointer-drag 900 660 970 660 0.5  # down, a straight move over 0.5 s, up
//
// Pointer positions are screen pixels from the bottom left, like the interface's rectangles.
//
// Times are game seconds of the match scene, like the timeline's stamps. The pilot draws from its
// own generator, so the game's own draws do not depend on whether or how it plays.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/physics.h"

namespace valkor {

class BattleRoyaleGamePlay;
class CharacterSystem;
class FPSWeaponEquipment;

// Degrees of view one pixel of a PilotInput drag turns, sideways and up: the drag area's
// smoothing passes a one-frame drag on as 1.5 times its length, times the aim sensitivity and the
// look sensitivity (outside a zoom).
inline constexpr float kDragDegreesPerPixel = 1.5f * 0.01f * 15.f;

class PilotInput {
 public:
  explicit PilotInput(World& w) : world_(w) {}

  // The stick held at `value` (each axis -1..1, length at most 1); zero lets it go.
  void stick(vec2 value);
  // Pad button n (1..8) goes down or up; a tap is down now and up on the next frame.
  void press(int n);
  void release(int n);
  void tap(int n);
  // A drag of `delta` screen pixels in the aiming area, over the next frames.
  void drag(vec2 delta);
  // A drag is under way or waiting.
  bool dragging() const { return dragStage_ != 0 || !drags_.empty(); }
  void key(Key k);
  // A tap of the pointer at `at` (a button of the interface): down now, up on the next frame.
  void tapAt(vec2 at);
  // The pointer hovers at `at`; with its button down, it drags there.
  void pointerMove(vec2 at);
  void pointerDown(vec2 at);
  void pointerUp(vec2 at);
  // Down at `from`, a straight move to `to` over `seconds` of game time (at least one frame), up.
  void pointerDrag(vec2 from, vec2 to, double seconds);
  // Feeds what is due before the next frame.
  void beforeFrame();

 private:
  vec2 stickCentre() const;
  vec2 buttonCentre(int n) const;
  World& world_;
  vec2 stick_{};
  bool stickDown_ = false;
  std::vector<int> releaseNext_;
  std::vector<Key> keysUp_;
  std::vector<vec2> drags_;
  int dragStage_ = 0;  // 0 idle, 1 down, 2 moved
  vec2 dragDelta_{};
  struct PointerDrag {
    vec2 from{}, to{};
    double seconds = 0, start = -1;  // start: game time of the down, -1 before it
  };
  std::optional<PointerDrag> pointerDrag_;
  bool pointerUpNext_ = false;
  void pointerDragStep();
  static constexpr int kStickFinger = 1, kDragFinger = 2, kButtonFinger = 10, kPointerFinger = 30;
};

// The world items `c` could see and walk to, nearest first into `out` (cleared first): within
// kItemSightRange of it, not yet taken, with nothing but the character itself between its eyes and
// the item.
inline constexpr float kItemSightRange = 60;
void findVisibleItems(World& w, CharacterSystem& c, std::vector<vec3>& out);

class Pilot {
 public:
  Pilot(World& w, uint64_t seed);
  void beforeFrame();

 private:
  CharacterSystem* player() const;
  void steer(CharacterSystem& c, vec3 target);
  // True while it fights (the stick is then left alone).
  bool fight(CharacterSystem& c, double now);
  CharacterSystem* visibleEnemy(CharacterSystem& c, vec3 eye, float range);
  // A grenade for the enemy it was fighting once that one went behind cover near it: the view
  // turns toward it, a tap on the grenade's shortcut takes it into the hands, a tap of fire
  // throws it. True while it deals with that.
  bool throwAtCover(CharacterSystem& c, double now, vec3 eye);
  // With no gun that has rounds in its hands: a tap on the shortcut of one that has (at most one a
  // second). False when there is none.
  bool takeGun(CharacterSystem& c, double now);
  Ref<CharacterSystem> enemy_;
  Ref<CharacterSystem> covered_;  // the enemy last seen, now out of sight
  double nextThrow_ = 0;
  int throwStage_ = 0;       // 0 none, 1 the grenade's shortcut tapped, 2 fire tapped
  double throwGiveUp_ = 0;   // the stage under way ends by then
  int grenadesBefore_ = 0;   // grenades held when fire was tapped
  double nextTake_ = 0;
  double nextLook_ = 0;
  double burstUntil_ = -1, burstPause_ = -1;
  bool firing_ = false;
  std::vector<RaycastHit> hits_;
  World& world_;
  PilotInput hands_;
  Random random_;
  std::vector<vec3> items_;
  std::optional<vec3> target_;
  vec3 wander_{};
  double nextDecision_ = 0;
  double lastInteract_ = -1;
  std::vector<vec3> refused_;  // items it pressed interact on that stayed where they were
  // The walk to items, kept apart from the fighting: picks the item to walk to (none when there
  // is none it wants), and presses interact once it stands by its target.
  std::optional<vec3> chooseItem(CharacterSystem& c, const BattleRoyaleGamePlay& br, double now);
  bool pickUp(CharacterSystem& c, double now);
  std::optional<vec3> item_;       // the item it walks to
  double itemSince_ = 0;           // since when it walks to that item
  int pressedCount_ = -1;          // the inventory's update count at the last press, -1 none
  std::optional<vec3> pressedAt_;  // the item it last pressed interact by
  // The walk to supply crates, kept apart too: the nearest landed crate within kItemSightRange
  // whose offer it has not had yet, inside the zone's inner part; none when there is none. A
  // crate whose offer opened is not walked to again (so walking off through its re-arm band
  // does not bring it back).
  std::optional<vec3> chooseCrate(CharacterSystem& c, const BattleRoyaleGamePlay& br);
  std::vector<Ref<SceneObject>> cratesOffered_;
};

struct InputLine {
  double time = 0;
  std::string action;  // stick, press, release, drag, key, pointer-move, -down, -up, -drag
  float x = 0, y = 0;
  float x2 = 0, y2 = 0, seconds = 0;  // pointer-drag: where it ends and how long it takes
  int button = 0;
  Key key = Key::Escape;
  int line = 0;
};

// Reads an input script; false with `error` naming the line when anything is wrong.
bool parseInputScript(const std::string& text, std::vector<InputLine>& out, std::string& error);
bool loadInputScript(const std::string& path, std::vector<InputLine>& out, std::string& error);

class InputScript {
 public:
  InputScript(World& w, std::vector<InputLine> lines, std::string scene);
  void beforeFrame();

 private:
  World& world_;
  PilotInput hands_;
  std::vector<InputLine> lines_;
  std::string scene_;
  size_t next_ = 0;
};

// With --trace positions: the local player's position once per game second, as a line stamped
// like the timeline's ("[  12.00] position player (x, y, z)") but left out of the digest, so that
// tracing a run does not change what it is compared by.
class PositionTrace {
 public:
  PositionTrace(World& w, std::function<void(const std::string&)> out) : world_(w), out_(std::move(out)) {}
  void afterFrame();

 private:
  World& world_;
  std::function<void(const std::string&)> out_;
  long lastSecond_ = -1;
};

}  // namespace valkor

namespace CLI {
class App;
}

namespace valkor {

class RunLoop;

// The program's options for the hands: --pilot, --input FILE, --trace positions.
struct PilotOptions {
  std::string pilot = "auto";
  std::string input;
  std::string trace;
  // `withPilot`: the command offers --pilot (a joined client has only the script).
  void add(CLI::App& cmd, bool withPilot);
};

// The hands of one run as the options chose them, fed by a run loop.
class PilotRun {
 public:
  // `out` prints a line that is not part of the digest.
  PilotRun(World& w, const PilotOptions& o, uint64_t seed, std::string scene,
           std::function<void(const std::string&)> out);
  // Reads the script when one was given; false with `error` when it cannot be used.
  bool start(std::string& error);
  void attach(RunLoop& loop);
  // A joined client with a script asks once for a character of its own when the battle scene has
  // none for it (as a spawn button would), so that the script has something to drive.
  bool askForCharacter = false;

 private:
  World& world_;
  PilotOptions options_;
  uint64_t seed_;
  std::string scene_;
  std::function<void(const std::string&)> out_;
  std::unique_ptr<Pilot> pilot_;
  std::unique_ptr<InputScript> script_;
  std::unique_ptr<PositionTrace> trace_;
  bool asked_ = false;
  void askForCharacterStep();
};

}  // namespace valkor
