#pragma once
// The spectator page: one HTML document with its style and script, served as it is. It loads
// nothing from any other address: the map outline from /map, the state as server-sent events from
// /events, the replay controls through POST /control. Outside text (names) reaches the document
// only through canvas fillText and textContent, never as markup.

namespace valkor {

extern const char* const kSpectatorPage;

}  // namespace valkor
