#pragma once
// The player list of a match. The server owns it; clients receive it whole as one synchronised
// text: six lists joined by "|" (ids, teams, scores, deads, names, team names), every entry
// followed by ",".

#include <string>
#include <string_view>
#include <vector>

#include "game/match/player_data.h"
#include "net/network_manager.h"

namespace valkor {

class PlayersManager : public NetComponent {
  VALKOR_NET_COMPONENT(PlayersManager, NetComponent)

 public:
  std::vector<PlayerData> PlayerList;
  std::vector<std::string> TeamsList;
  Synced<std::string> PlayersData{this, std::string("|||||"), &PlayersManager::OnPlayersData};

  static void describeNet(NetOps<PlayersManager>& n);

  PlayerData GetPlayerData(int id) const;
  void UpdatePlayerInfo(int id, const std::string& name, const std::string& team);
  void AddScore(int id, int score, int dead);
  void RemovePlayer(int id);

  // The text form of the list; and the list read back from a text (tolerant of every malformed
  // form: lists of unequal length read missing entries as empty or 0).
  static std::string toText(const std::vector<PlayerData>& players, const std::vector<std::string>& teams);
  static void fromText(std::string_view text, std::vector<PlayerData>& players, std::vector<std::string>& teams);
  // A name or team name made safe for the text: "," "|" and control characters replaced, bytes that
  // start no character replaced by "?", length capped. The server cleans every name once, here,
  // before it enters the list.
  static std::string clean(std::string_view name);

  void onCreate() override;
  void onStartClient() override;

 private:
  void OnPlayersData(std::string text);
  void rewrite();
};

}  // namespace valkor
