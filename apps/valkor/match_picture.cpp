/*
 * Draws a match report as a map with a legend and writes it as PNG or SVG, chosen by the file's
 * extension. The drawing code is written once against an abstract surface in pixel coordinates;
 * one implementation blends antialiased shapes into a pixel buffer, the other appends SVG elements
 * to a string. Both paint in call order, so later shapes cover earlier ones. The PNG surface needs
 * its font loaded before anything is drawn, while the SVG names font families and leaves the
 * glyphs to the viewer.
 */
#include "match_picture.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "engine/utf8.h"

namespace valkor {

namespace {

// Channels run from 0 to 255, but the opacity a runs from 0 to 1 and is opaque unless given.
struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  float a = 1;
};

constexpr Colour kBackground{40, 44, 52}, kGround{59, 74, 53}, kObstacle{138, 143, 150}, kZone{255, 255, 255},
    kPlane{220, 230, 240}, kDeath{229, 57, 53}, kKiller{255, 152, 0}, kText{235, 235, 235}, kDim{170, 178, 186},
    kLocal{255, 235, 59};
constexpr Colour kPathColours[] = {{79, 195, 247}, {102, 187, 106}, {171, 71, 188}, {38, 166, 154}, {255, 112, 67},
                                   {141, 110, 99}, {236, 64, 122}, {156, 204, 101}};

Colour withAlpha(Colour c, float a) {
  c.a = a;
  return c;
}

// The surface both pictures are drawn on; coordinates in pixels, y down.
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void rect(float x, float y, float w, float h, Colour c) = 0;
  virtual void disc(float cx, float cy, float r, Colour c) = 0;
  virtual void ring(float cx, float cy, float r, float width, Colour c) = 0;
  virtual void polyline(const std::vector<std::pair<float, float>>& pts, float width, Colour c) = 0;
  // `y` is the text's baseline.
  virtual void text(float x, float y, const std::string& s, float size, Colour c) = 0;
  void line(float x0, float y0, float x1, float y1, float width, Colour c) { polyline({{x0, y0}, {x1, y1}}, width, c); }
};

// ---- PNG ----

class RasterPainter final : public Painter {
 public:
  // Four bytes a pixel, red, green, blue, alpha, starting fully transparent. The sizes are widened
  // before multiplying so that a large picture does not overflow int.
  RasterPainter(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h) * 4, 0) {}

  bool loadFont(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      error = "cannot read the font " + file;
      return false;
    }
    font_.assign(std::istreambuf_iterator<char>(in), {});
    // Index 0 takes the first font of a collection such as a .ttc file; a negative offset means
    // the data is no font stb_truetype knows.
    int offset = stbtt_GetFontOffsetForIndex(font_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info_, font_.data(), offset)) {
      error = "not a usable font: " + file;
      return false;
    }
    return true;
  }

  void rect(float x, float y, float w, float h, Colour c) override {
    int x0 = std::max(0, int(std::floor(x))), y0 = std::max(0, int(std::floor(y)));
    int x1 = std::min(w_, int(std::ceil(x + w))), y1 = std::min(h_, int(std::ceil(y + h)));
    for (int j = y0; j < y1; ++j)
      for (int i = x0; i < x1; ++i) {
        // Coverage is the share of the pixel inside the rectangle, width share times height share.
        // A rectangle from x 10.25 to 11.75 covers 0.75 of column 10 and 0.75 of column 11, which
        // gives soft edges at fractional positions.
        float cov = overlap(i, x, x + w) * overlap(j, y, y + h);
        blend(i, j, c, cov);
      }
  }

  void disc(float cx, float cy, float r, Colour c) override {
    forBox(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, [&](int i, int j) {
      // Distance is measured from the pixel's centre, and coverage falls from 1 to 0 over one
      // pixel around the edge: with r 3, a centre 3.2 away gets 0.3.
      float d = std::hypot(i + 0.5f - cx, j + 0.5f - cy);
      blend(i, j, c, std::clamp(r + 0.5f - d, 0.f, 1.f));
    });
  }

  void ring(float cx, float cy, float r, float width, Colour c) override {
    float half = width / 2;
    // Row by row, only the two spans the ring crosses.
    int y0 = std::max(0, int(cy - r - half - 1)), y1 = std::min(h_ - 1, int(cy + r + half + 1));
    for (int j = y0; j <= y1; ++j) {
      float dy = j + 0.5f - cy;
      float outer = r + half + 1;
      if (std::abs(dy) > outer) continue;
      // xo is half the row's width inside the outer circle and xi half its width inside the hole,
      // both widened by a pixel for the soft edge. For r 100 and width 2 the radii are 102 and 98,
      // so the middle row visits about 4 pixels a side instead of some 204. A row that misses the
      // hole has xi 0.
      float xo = std::sqrt(std::max(0.f, outer * outer - dy * dy));
      float inner = std::max(0.f, r - half - 1);
      float xi = std::abs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0;
      auto span = [&](float a, float b) {
        for (int i = std::max(0, int(a)); i <= std::min(w_ - 1, int(b)); ++i) {
          float d = std::hypot(i + 0.5f - cx, dy);
          blend(i, j, c, std::clamp(half + 0.5f - std::abs(d - r), 0.f, 1.f));
        }
      };
      span(cx - xo, cx - xi);
      span(cx + xi, cx + xo);
    }
  }

  void polyline(const std::vector<std::pair<float, float>>& pts, float width, Colour c) override {
    float half = width / 2;
    for (size_t k = 1; k < pts.size(); ++k) {
      const float ax = pts[k - 1].first, ay = pts[k - 1].second;
      const float bx = pts[k].first, by = pts[k].second;
      float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
      forBox(std::min(ax, bx) - half - 1, std::min(ay, by) - half - 1, std::max(ax, bx) + half + 1,
             std::max(ay, by) + half + 1, [&](int i, int j) {
               float px = i + 0.5f - ax, py = j + 0.5f - ay;
               // Position of the nearest point on the segment, 0 at its start and 1 at its end.
               // Clamping it gives round ends, which also fill the corners between segments. Two
               // equal points have len2 0 and draw a dot instead of dividing by zero.
               float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0;
               float d = std::hypot(px - t * dx, py - t * dy);
               float cov = std::clamp(half + 0.5f - d, 0.f, 1.f);
               blend(i, j, c, cov);
             });
    }
  }

  void text(float x, float y, const std::string& s, float size, Colour c) override {
    // Without a loaded font text is skipped silently, so a caller that wants labels must call
    // loadFont first and check its result.
    if (font_.empty()) return;
    float scale = stbtt_ScaleForPixelHeight(&info_, size);
    float pen = x;
    int prev = 0;
    for (size_t at = 0; at < s.size();) {
      size_t n = utf8::sequenceLength(s, at);
      uint32_t cp = 0xFFFD;
      // A byte that starts no valid sequence is drawn as U+FFFD and skipped alone, so the loop
      // moves on even in broken text.
      if (n == 0) {
        n = 1;
      } else {
        auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at;
        // Joins the payload bits of the UTF-8 bytes: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, the
        // letter é.
        cp = n == 1 ? p[0] : n == 2 ? ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu)
             : n == 3 ? ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)
                      : ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      }
      at += n;
      int glyph = stbtt_FindGlyphIndex(&info_, int(cp));
      if (prev) pen += scale * stbtt_GetGlyphKernAdvance(&info_, prev, glyph);
      int gw = 0, gh = 0, xoff = 0, yoff = 0;
      // The fraction of the pen position is rendered into the glyph and the whole part places the
      // bitmap: at pen 10.4 the shift is 0.4 and the column starts from 10. This keeps letter
      // spacing even; the baseline is rounded to a whole pixel.
      unsigned char* bmp = stbtt_GetGlyphBitmapSubpixel(&info_, scale, scale, pen - std::floor(pen), 0, glyph, &gw,
                                                         &gh, &xoff, &yoff);
      // A glyph without an outline, such as a space, has no bitmap but still advances the pen
      // below.
      if (bmp) {
        int ox = int(std::floor(pen)) + xoff, oy = int(std::round(y)) + yoff;
        for (int j = 0; j < gh; ++j)
          for (int i = 0; i < gw; ++i)
            if (bmp[j * gw + i]) blend(ox + i, oy + j, c, bmp[j * gw + i] / 255.f);
        stbtt_FreeBitmap(bmp, nullptr);
      }
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&info_, glyph, &advance, &bearing);
      pen += advance * scale;
      prev = glyph;
    }
  }

  bool writePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), w_, h_, 4, px_.data(), w_ * 4) != 0;
  }

 private:
  // Length that pixel i, the interval from i to i + 1, shares with the interval from a to b. It is
  // negative when they lie apart, hence the clamp to 0.
  static float overlap(int i, float a, float b) { return std::clamp(std::min(i + 1.f, b) - std::max(float(i), a), 0.f, 1.f); }
  template <class Fn>
  void forBox(float x0, float y0, float x1, float y1, Fn&& fn) {
    // Clips the box to the picture, with both ends included. Callers pad the box by a pixel so
    // that soft edges are not cut off.
    int i0 = std::max(0, int(std::floor(x0))), j0 = std::max(0, int(std::floor(y0)));
    int i1 = std::min(w_ - 1, int(std::ceil(x1))), j1 = std::min(h_ - 1, int(std::ceil(y1)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) fn(i, j);
  }
  void blend(int i, int j, Colour c, float cov) {
    // The bounds test is needed for text, whose glyph bitmaps are not clipped before they get
    // here.
    if (i < 0 || j < 0 || i >= w_ || j >= h_ || cov <= 0) return;
    float a = std::clamp(cov * c.a, 0.f, 1.f);
    uint8_t* p = &px_[(size_t(j) * size_t(w_) + size_t(i)) * 4];
    // Moves the channel towards the new colour by the fraction a: from 40 to 255 at 0.5 gives
    // 147.5, rounded to 148. Alpha moves towards 255 in the same way, so painted pixels become
    // opaque.
    p[0] = uint8_t(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = uint8_t(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = uint8_t(std::lround(p[2] + (c.b - p[2]) * a));
    p[3] = uint8_t(std::lround(p[3] + (255 - p[3]) * a));
  }

  int w_, h_;
  std::vector<uint8_t> px_;
  // stb_truetype keeps a pointer to these bytes and does not copy them, so they must stay
  // unchanged for as long as info_ is used.
  std::vector<unsigned char> font_;
  stbtt_fontinfo info_{};
};

// ---- SVG ----

std::string xmlText(const std::string& s) {
  std::string out;
  // Working byte by byte is fine for UTF-8, since the bytes of a multi-byte character are all 0x80
  // or above and match none of the escaped characters.
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += ch;
    }
  }
  return out;
}

class SvgPainter final : public Painter {
 public:
  SvgPainter(int w, int h) {
    out_ = fmt::format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
                       "font-family=\"'WenQuanYi Micro Hei', 'Noto Sans CJK SC', sans-serif\">\n",
                       w, h);
  }
  void rect(float x, float y, float w, float h, Colour c) override {
    out_ += fmt::format("<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" {}/>\n", x, y, w, h, fill(c));
  }
  void disc(float cx, float cy, float r, Colour c) override {
    out_ += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" {}/>\n", cx, cy, r, fill(c));
  }
  void ring(float cx, float cy, float r, float width, Colour c) override {
    out_ += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" fill=\"none\" {} stroke-width=\"{:.1f}\"/>\n",
                        cx, cy, r, stroke(c), width);
  }
  void polyline(const std::vector<std::pair<float, float>>& pts, float width, Colour c) override {
    // A single point draws nothing, the same as in the raster version, whose loop starts at the
    // second point.
    if (pts.size() < 2) return;
    out_ += "<polyline points=\"";
    for (auto& [x, y] : pts) out_ += fmt::format("{:.1f},{:.1f} ", x, y);
    out_ += fmt::format("\" fill=\"none\" {} stroke-width=\"{:.1f}\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n",
                        stroke(c), width);
  }
  void text(float x, float y, const std::string& s, float size, Colour c) override {
    out_ += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"{:.1f}\" {}>{}</text>\n", x, y, size, fill(c), xmlText(s));
  }
  // Returns a closed copy and leaves out_ open, so the closing tag is not stored in the buffer.
  std::string finish() { return out_ + "</svg>\n"; }

 private:
  static std::string fill(Colour c) {
    return fmt::format("fill=\"rgb({},{},{})\" fill-opacity=\"{:.2f}\"", c.r, c.g, c.b, c.a);
  }
  static std::string stroke(Colour c) {
    return fmt::format("stroke=\"rgb({},{},{})\" stroke-opacity=\"{:.2f}\"", c.r, c.g, c.b, c.a);
  }
  std::string out_;
};

// ---- the picture ----

void draw(Painter& p, const MatchReport& r, int width) {
  // The map is a square as high as the picture less its margins, and the legend takes the rest on
  // the right. At width 1600 the height is 1100, the margin 20 and the side 1060, so the legend
  // starts at x 1120.
  const int height = pictureHeight(width);
  const float margin = width * 0.0125f;
  const float side = height - 2 * margin;
  // A report without a map size falls back to 500, which also keeps the scale below from dividing
  // by zero.
  const float half = r.map.halfSize > 0 ? r.map.halfSize : 500;
  const float k = side / (2 * half);
  auto X = [&](float x) { return margin + (x + half) * k; };
  // World z grows upwards and picture y downwards, so z is flipped. With half 500 and side 1060, k
  // is 1.06: z 500 lands at the top margin, 20, and z 0 in the middle, 550.
  auto Y = [&](float z) { return margin + (half - z) * k; };
  const float u = width / 1600.f;  // sizes are given for 1600 pixels

  p.rect(0, 0, float(width), float(height), kBackground);
  p.rect(margin, margin, side, side, kGround);
  // Positions are centres, so half the size is taken off x and added to z to reach the upper left
  // corner. Small obstacles are widened to 2 pixels so that they stay visible.
  for (const AreaData& o : r.map.obstacles)
    p.rect(X(o.position.x - o.size.x / 2), Y(o.position.z + o.size.z / 2), std::max(2.f, o.size.x * k),
           std::max(2.f, o.size.z * k), kObstacle);

  // Earlier phases lighter, the last circle strongest.
  for (size_t i = 0; i < r.circles.size(); ++i) {
    // Runs from 0 for the first circle to 1 for the last; a lone circle counts as the last, which
    // avoids dividing by zero. Three circles get opacities 0.25, 0.625 and 1.
    float t = r.circles.size() > 1 ? float(i) / float(r.circles.size() - 1) : 1.f;
    const ReportCircle& c = r.circles[i];
    p.ring(X(c.x), Y(c.z), c.radius * k, (1.5f + 1.5f * t) * u, withAlpha(kZone, 0.25f + 0.75f * t));
  }
  for (const auto& course : r.planeCourses) {
    std::vector<std::pair<float, float>> pts;
    for (const ReportPoint& q : course) pts.emplace_back(X(q.x), Y(q.z));
    p.polyline(pts, 3 * u, withAlpha(kPlane, 0.7f));
    // The dot marks the end of the course, and an empty course has no last point to take.
    if (!pts.empty()) p.disc(pts.back().first, pts.back().second, 4 * u, kPlane);
  }
  for (const ReportPoint& d : r.airDrops) p.rect(X(d.x) - 5 * u, Y(d.z) - 5 * u, 10 * u, 10 * u, kKiller);

  std::vector<const ReportPath*> paths = pathsToDraw(r, 5);
  size_t colour = 0;
  std::vector<std::pair<const ReportPath*, Colour>> keyed;
  for (const ReportPath* path : paths) {
    // The local player has a colour of its own and uses up none of the others. The rest take the
    // list in turn, and a ninth path starts again at the first colour.
    Colour c = path->local ? kLocal : kPathColours[colour++ % std::size(kPathColours)];
    std::vector<std::pair<float, float>> pts;
    for (const ReportPoint& q : path->points) pts.emplace_back(X(q.x), Y(q.z));
    p.polyline(pts, (path->local ? 3.f : 2.5f) * u, withAlpha(c, 0.9f));
    p.disc(pts.front().first, pts.front().second, 3.5f * u, c);
    // Kept with its colour so that the legend shows the same one as the map.
    keyed.emplace_back(path, c);
  }

  for (const ReportDeath& d : r.deaths) {
    float x = X(d.at.x), y = Y(d.at.z), s = 5 * u;
    // Drawn before the cross, so that the cross stays readable on top of the line's end.
    if (d.hasKiller) p.line(X(d.killerAt.x), Y(d.killerAt.z), x, y, 1.5f * u, withAlpha(kKiller, 0.85f));
    p.line(x - s, y - s, x + s, y + s, 2 * u, kDeath);
    p.line(x - s, y + s, x + s, y - s, 2 * u, kDeath);
  }

  // ---- legend ----
  float lx = side + 3 * margin, ly = margin + 30 * u;
  auto line = [&](const std::string& s, float size, Colour c, float gap) {
    p.text(lx, ly, utf8::printable(s), size * u, c);
    ly += gap * u;
  };
  line(r.map.name.empty() ? std::string("Valkor") : r.map.name, 28, kText, 36);
  std::string opts;
  for (auto& [name, value] : r.options)
    if (name != "command") opts += name + " " + value + "  ";
  if (!opts.empty()) line(opts, 15, kDim, 22);
  line(fmt::format("{:.0f} game seconds", r.seconds), 15, kDim, 30);

  auto key = [&](Colour c, const std::string& s, int kind) {
    // Lifts the sample above the baseline to about the middle of the text. The kinds are 0 a line,
    // 1 a ring, 2 a cross and 3 a filled box.
    float cy = ly - 5 * u;
    if (kind == 0) p.line(lx, cy, lx + 26 * u, cy, 3 * u, c);
    if (kind == 1) p.ring(lx + 13 * u, cy, 8 * u, 2 * u, c);
    if (kind == 2) {
      p.line(lx + 8 * u, cy - 5 * u, lx + 18 * u, cy + 5 * u, 2 * u, c);
      p.line(lx + 8 * u, cy + 5 * u, lx + 18 * u, cy - 5 * u, 2 * u, c);
    }
    if (kind == 3) p.rect(lx + 6 * u, cy - 6 * u, 14 * u, 12 * u, c);
    p.text(lx + 36 * u, ly, utf8::printable(s), 16 * u, kText);
    ly += 24 * u;
  };
  key(kZone, "safe zone, earlier phases lighter", 1);
  key(withAlpha(kPlane, 0.7f), "plane course", 0);
  key(kDeath, "death", 2);
  key(kKiller, "line from the killer", 0);
  key(kObstacle, "obstacle", 3);
  for (auto& [path, c] : keyed) key(c, path->local ? path->name + " (local player)" : path->name, 0);
  ly += 14 * u;

  line("Placings", 20, kText, 28);
  // Placings need the server's track, so a recording without one gets this explanation and the
  // legend ends here.
  if (!r.hasServerTrack) {
    line("A join recording has no server track:", 15, kDim, 20);
    line("no placings; deaths where this client saw them.", 15, kDim, 26);
    return;
  }
  // The winner comes from its own field of the report and is put above the placings as rank 1.
  if (!r.winner.empty()) line("1   " + r.winner + "   winner", 16, kLocal, 22);
  float bottom = float(height) - margin - 10 * u;
  size_t shown = 0;
  for (const ReportPlacing& pl : r.placings) {
    // Stops while there is still room for the "more" row. The last placing is exempt, since that
    // row would take the place of the entry itself. With 30 placings and 25 shown, it reads "… and
    // 5 more".
    if (ly > bottom - 24 * u && shown + 1 < r.placings.size()) {
      line(fmt::format("… and {} more", r.placings.size() - shown), 15, kDim, 22);
      break;
    }
    p.text(lx, ly, std::to_string(pl.rank), 15 * u, kText);
    p.text(lx + 40 * u, ly, utf8::printable(pl.name), 15 * u, kText);
    p.text(lx + 220 * u, ly, fmt::format("{:.1f} s", pl.time), 15 * u, kDim);
    ly += 21 * u;
    ++shown;
  }
}

}  // namespace

// Keeps the proportions of 1600 by 1100, but never goes below 200 pixels. The surface and draw
// both take their height from here, so the two agree.
int pictureHeight(int width) { return std::max(200, int(std::lround(width * 0.6875))); }

std::string findPictureFont() {
  // The environment's path is returned without a look at the disk; a wrong one shows up as an
  // error in loadFont. The fixed paths are returned when the file exists, and an empty result
  // means none was found.
  if (const char* env = std::getenv("VALKOR_FONT"); env && *env) return env;
  for (const char* f : {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return {};
}

bool writeMatchPicture(const MatchReport& report, const std::string& path, const PictureOptions& options,
                       std::string& error) {
  int width = options.width > 0 ? options.width : 1600;
  int height = pictureHeight(width);
  std::string ext = std::filesystem::path(path).extension().string();
  // Lets ".PNG" and ".Svg" through as well. The parameter is unsigned char because std::tolower is
  // undefined for negative values, which a plain char can hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".svg") {
    SvgPainter svg(width, height);
    draw(svg, report, width);
    std::ofstream out(path, std::ios::binary);
    std::string text = svg.finish();
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so the test after it catches a failed open, a failed write and a
    // disk that filled up at the end.
    out.close();
    if (!out) {
      error = "cannot write " + path;
      return false;
    }
    return true;
  }
  if (ext != ".png") {
    error = "the picture's file must end in .png or .svg: " + path;
    return false;
  }
  // A font named in the options wins over the search. SVG output has returned by now, so it works
  // on a machine without fonts.
  std::string font = options.fontFile.empty() ? findPictureFont() : options.fontFile;
  if (font.empty()) {
    error = "no CJK-capable font found (make deps installs fonts-wqy-microhei; or set VALKOR_FONT)";
    return false;
  }
  RasterPainter png(width, height);
  if (!png.loadFont(font, error)) return false;
  draw(png, report, width);
  if (!png.writePng(path)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace valkor
