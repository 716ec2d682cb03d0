/*
 * Connects the settings form to the network service: onEnable copies the service's current values
 * into the text fields, and the setters write edits straight back to it. Nothing is kept in the
 * form itself, and without a service both directions do nothing. Only SetPort checks its input.
 */
#include "game/netgame/connection_info.h"

#include <charconv>

#include "engine/utf8.h"
#include "game/core/game_manager.h"
#include "game/core/valkor.h"
#include "game/netgame/game_network.h"
#include "game/netgame/level_manager.h"

namespace valkor {

namespace {
// Lets a form leave out fields; an unset text is skipped.
void show(const Ref<Text>& t, std::string value) {
  if (t) t->setText(std::move(value));
}
}  // namespace

void ConnectionInfo::onEnable() {
  Valkor& v = Valkor::of(world());
  GameNetwork* net = v.gameNetwork.get();
  if (!net) return;
  if (LevelManager* levels = v.levelManager.get())
    if (const LevelPreset* level = levels->GetLevel(SceneStart)) show(MapSelect, level->SceneName);
  show(PortText, std::to_string(net->networkPort));
  show(ServerIPText, net->networkAddress);
  show(ServerNameText, net->matchName);
  show(ServerNameFillterText, net->hostNameFilter);
  // One star stands for each code point, not each byte, so three two-byte characters show three
  // stars instead of six.
  show(PaasswordText, std::string(utf8::codePointCount(net->hostPassword), '*'));
}

void ConnectionInfo::SetServerIP(const std::string& text) {
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) net->networkAddress = text;
}

void ConnectionInfo::SetServerNameFillter(const std::string& text) {
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) net->hostNameFilter = text;
}

void ConnectionInfo::SetServerName(const std::string& text) {
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) net->matchName = text;
}

void ConnectionInfo::SetPassword(const std::string& text) {
  if (GameNetwork* net = Valkor::of(world()).gameNetwork.get()) net->hostPassword = text;
}

bool ConnectionInfo::SetPort(const std::string& text) {
  GameNetwork* net = Valkor::of(world()).gameNetwork.get();
  if (!net) return false;
  int port = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be consumed, so "80a" and " 80" fail here, as does a number too large for
  // int. "-1" parses and is turned down by the range check below.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) {
    world().log().warning("the port is not a whole number: \"" + utf8::printable(text) + "\"; it stays " +
                          std::to_string(net->networkPort));
    return false;
  }
  if (port < 0 || port > 65535) {
    world().log().warning("the port " + std::to_string(port) + " lies outside 0-65535; it stays " +
                          std::to_string(net->networkPort));
    return false;
  }
  // Reached only with a valid port; on the failing paths the old one stays in use.
  net->networkPort = port;
  return true;
}

void ConnectionInfo::OnViewSelected(int type) {
  GameManager* gm = Valkor::of(world()).gameManager.get();
  if (!gm) return;
  switch (type) {
    case 0: gm->GameViewType = GameView::Both; break;
    case 1: gm->GameViewType = GameView::FPS; break;
    case 2: gm->GameViewType = GameView::TPS; break;
    default: break;
  }
}

}  // namespace valkor
