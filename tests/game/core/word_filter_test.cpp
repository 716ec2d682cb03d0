/*
 * Runs the word filter over a table of lists and texts, comparing both the verdict and the text it
 * hands back, then tries a filter without a list and the two rich-text helpers. Each row builds
 * its own filter, so no list carries over from one row to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/rich_text.h"
#include "game/core/word_filter.h"

namespace valkor {
namespace {

struct Row {
  const char* label;
  const char* list;
  const char* content;
  // How many foreign characters may stand between two neighbouring characters of an entry.
  int deep;
  bool checkOnly;
  bool trim;
  const char* replace;
  bool found;
  const char* result;
};

// A find is replaced by one copy of the replacement per code point of its span, gaps included:
// "a-b" becomes three stars. In the last row "ab" turns "abc" into "**c"; the second entry loses
// its stars, matches the "c" and gives "***".
TEST(WordFilter, GapSpanAndReplacementRules) {
  const Row rows[] = {
      {"one character between", "ab", "xa-by", 1, true, false, "*", true, "xa-by"},
      {"two between is too far", "ab", "xa--by", 1, true, false, "*", false, "xa--by"},
      {"span and gaps replaced", "ab", "xa-by", 1, false, false, "*", true, "x***y"},
      {"case-insensitive", "ab", "XAB", 0, false, false, "*", true, "X**"},
      {"every find replaced", "ab", "ab ab", 0, false, false, "#", true, "## ##"},
      {"copies just put in are not searched again", "a", "xa", 0, false, false, "aa", true, "xaa"},
      {"empty replacement deletes the span", "ab", "1ab2ab3", 0, false, false, "", true, "123"},
      {"the replacement is taken out of an entry", "a*b", "ab", 0, false, false, "*", true, "**"},
      {"an entry of only the replacement is skipped", "*", "***", 0, false, false, "*", false, "***"},
      {"entries as they stand, no trimming", " b", "ab", 0, true, false, "*", false, "ab"},
      {"trim before matching", "ab", "  ab \t", 0, true, true, "*", true, "ab"},
      {"by code point, not byte", "管理", "管x理员", 1, false, false, "*", true, "***员"},
      {"a negative depth counts as 0", "ab", "a-b", -4, true, false, "*", false, "a-b"},
      {"check only leaves the text", "管理员", "我是管理员", 0, true, false, "*", true, "我是管理员"},
      {"later entries work on the text as earlier ones left it", "ab,**c", "abc", 0, false, false, "*", true, "***"},
  };
  for (const Row& r : rows) {
    WordFilter f;
    f.setList(r.list);
    std::string result;
    EXPECT_EQ(f.filter(r.content, result, r.deep, r.checkOnly, r.trim, r.replace), r.found) << r.label;
    EXPECT_EQ(result, r.result) << r.label;
  }
}

// The result is written even when nothing can match, so the trimmed text still comes back.
TEST(WordFilter, WithoutAListNothingMatches) {
  WordFilter f;
  std::string result;
  EXPECT_FALSE(f.filter(" ab ", result, 1, true, true, "*"));
  EXPECT_EQ(result, "ab");
  f.setList("");
  EXPECT_TRUE(f.hasList());
  EXPECT_FALSE(f.filter("ab", result, 1, true, false, "*")) << "an empty entry is skipped";
}

// Escaping puts a zero-width space after "<", which looks the same but no longer starts a tag.
// Stripping drops whole tags and breaks a "<" that is left over in the same way.
TEST(RichText, UserTextCanNeitherOpenNorCloseATag) {
  EXPECT_EQ(escapeRichText("<b>x</b>"), "<\u200Bb>x<\u200B/b>");
  EXPECT_EQ(stripRichText("hi <color=red>all</color>!"), "hi all!");
  EXPECT_EQ(stripRichText("a < b"), "a <\u200B b");
  EXPECT_EQ(stripRichText(""), "");
}

}  // namespace
}  // namespace valkor
