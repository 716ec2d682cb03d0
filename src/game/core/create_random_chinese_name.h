#pragma once
// Random Chinese player names: a surname and a one-character given name.

#include <string>
#include <string_view>
#include <vector>

namespace valkor {

class Random;

class CreateRandomChineseName {
 public:
  // The surname table, in its fixed order ("周" and "倪" appear twice, "司徒" has two characters).
  static const std::vector<std::string_view>& Surnames();
  // The given-name pool, one candidate per character (code point).
  static const std::vector<std::string_view>& GivenNames();

  // Surname i drawn from [0, size - 1) and given name j from [0, size - 1): the last entry of
  // each table is never drawn, exactly as the names have always been made.
  static std::string GetChinessName(Random& random);
  // With the current world's generator.
  static std::string GetChinessName();
};

// The number of characters (code points) of UTF-8 text; invalid bytes count one each.
size_t codePointCount(std::string_view utf8);

}  // namespace valkor
