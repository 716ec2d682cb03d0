#pragma once
// The match picture: the map with its obstacles, the safe zone's circles (lighter for earlier
// phases), the plane's courses, the paths of the best placed characters and of the local player,
// deaths as marks with a line from the killer, and a legend with the placing table. Drawn once
// into either a PNG (stb's image writer, text through stb_truetype with a CJK-capable font) or an
// SVG (text as text).

#include <string>

#include "match_report.h"

namespace valkor {

struct PictureOptions {
  int width = 1600;  // pixels; the height follows (map square plus margins)
  std::string fontFile;  // empty: the first CJK-capable font found (see findPictureFont)
};

// The font the PNG's text is drawn with: $VALKOR_FONT, else the Debian CJK fonts the project
// installs. Empty when none is there.
std::string findPictureFont();

// Writes the picture to `path` (".png" or ".svg", by its ending); false with `error`.
bool writeMatchPicture(const MatchReport& report, const std::string& path, const PictureOptions& options,
                       std::string& error);

// The picture's height for a width.
int pictureHeight(int width);

}  // namespace valkor
