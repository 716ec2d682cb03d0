#pragma once
// The about screen: who publishes the game, its display name, an optional contact telephone and
// the publisher's two legal texts (user agreement "yhxy", privacy policy "yszc"), downloaded once
// per screen object from <legal base address><publisher code>/<file>.txt. The publisher code is
// found from the company name the plug-in sent, through the publisher table of the build (no
// match, or no name: "None"). With an empty base address nothing is downloaded.
//
// A text is shown as plain text, split after its first n / 2 characters (code points) into the
// two fields one text cannot fill alone; bytes that are not UTF-8 are shown as U+FFFD. A download
// that fails leaves both fields as they were; there is no retry.

#include <string>
#include <string_view>
#include <utility>

#include "engine/engine.h"
#include "engine/ui_text.h"

namespace valkor {

class AboutUI : public Component {
  VALKOR_COMPONENT(AboutUI, Component)

 public:
  static constexpr const char* kNone = "None";

  Ref<Text> companyName;
  Ref<Text> gameName;
  Ref<SceneObject> phone;
  Ref<Text> xy, xyBottom;  // the user agreement
  Ref<Text> zc, zcBottom;  // the privacy policy

  // The publisher code of a company name: the first fragment of the world's publisher table that
  // the name contains, or "None".
  static std::string GetName(World& w, std::string_view companyName);
  // The first n / 2 characters of a text of n characters, and the rest.
  static std::pair<std::string, std::string> splitHalves(std::string_view text);

  void onStart() override;
  void onEnable() override;

 private:
  Routine download(std::string file, Ref<Text> top, Ref<Text> bottom);
  std::string code_;
};

}  // namespace valkor
