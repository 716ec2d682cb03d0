#pragma once
// Texts shown through the interface's rich-text parser: what a user supplied (a name, a chat
// message) must show as it is written, never as the game's markup.

#include <string>
#include <string_view>

namespace valkor {

// `text` with every "<" followed by a zero-width space, so that no tag of the rich-text parser
// can begin inside it; the game's own colour tags then wrap it safely.
std::string escapeRichText(std::string_view text);
// `text` with every markup tag ("<" up to the next ">") taken out, and any "<" left without its
// ">" escaped as above.
std::string stripRichText(std::string_view text);

}  // namespace valkor
