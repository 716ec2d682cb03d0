#pragma once
// Opening a web address is a recorded platform call: the address is kept in the application's
// list and appears on the timeline as "open-url <address>"; no browser is started. Only http and
// https addresses are opened; anything else is refused and logged.

#include <string_view>

#include "engine/world.h"

namespace valkor {

bool openURL(World& w, std::string_view url);

}  // namespace valkor
