/*
 * Passes an address on only when isHttpUrl accepts it: the application records it first, then the
 * timeline. A refusal leaves just a warning.
 */
#include "game/core/open_url.h"

#include "platform/http.h"
#include "game/core/timeline.h"

namespace valkor {

bool openURL(World& w, std::string_view url) {
  if (!isHttpUrl(url)) {
    w.log().warning("not opened: " + quote(url) + " is not an http or https address");
    return false;
  }
  w.app().openURL(std::string(url));
  timeline(w, "open-url", url);
  return true;
}

}  // namespace valkor
