#pragma once
// Application services of one world: version, frame rate request, quit, opening addresses and the
// device identity. Headless runs read these back instead of a platform acting on them.

#include <string>
#include <vector>

namespace valkor {

struct Application {
  std::string version = VALKOR_VERSION;
  int targetFrameRate = -1;
  bool quitRequested = false;
  bool isMobilePlatform = false;
  std::string deviceUniqueIdentifier = "desktop-0000";
  std::vector<std::string> openedUrls;

  void openURL(std::string url) { openedUrls.push_back(std::move(url)); }
};

}  // namespace valkor
