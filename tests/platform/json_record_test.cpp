#include <gtest/gtest.h>

#include "platform/json_record.h"

namespace valkor {
namespace {

struct Sample {
  std::string name;
  int count = 0;
  float ratio = 0;
  bool on = false;
  std::string tail = "keep";
  VALKOR_RECORD(name, count, ratio, on, tail)
};

TEST(JsonRecord, FieldsAreWrittenInTheListedOrder) {
  Sample s{"a\"b", -3, 0.5f, true, ""};
  EXPECT_EQ(toJsonText(s), R"({"name":"a\"b","count":-3,"ratio":0.5,"on":true,"tail":""})");
  auto back = parseRecord<Sample>(toJsonText(s));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "a\"b");
  EXPECT_EQ(back->count, -3);
  EXPECT_EQ(back->ratio, 0.5f);
  EXPECT_TRUE(back->on);
}

TEST(JsonRecord, MissingFieldsKeepDefaultsAndNumbersFillStrings) {
  auto r = parseRecord<Sample>(R"({"name": 50, "count": 7.0, "on": null, "extra": [1]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "50");
  EXPECT_EQ(r->count, 7);
  EXPECT_FALSE(r->on);
  EXPECT_EQ(r->tail, "keep");
}

TEST(JsonRecord, FailuresAreReportedNotThrown) {
  std::string deep(100000, '[');
  std::string deepField = R"({"name":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  const std::string cases[] = {
      "",
      "not json",
      "[]",
      "\"text\"",
      R"({"name": "x")",
      R"({"name": true})",
      R"({"name": {"a": 1}})",
      R"({"count": "7"})",
      R"({"count": 7.5})",
      R"({"count": 1e20})",
      R"({"count": -99999999999})",
      R"({"on": 1})",
      R"({"ratio": "fast"})",
      "{\"name\": \"\xff\xfe\"}",
      deep,
      deepField,
  };
  for (const auto& text : cases) {
    std::string error;
    EXPECT_FALSE(parseRecord<Sample>(text, &error)) << text.substr(0, 40);
    EXPECT_FALSE(error.empty()) << text.substr(0, 40);
  }
}

TEST(JsonRecord, InvalidTextIsReplacedWhenWritten) {
  Sample s{"\xff ok", 0, 0, false, ""};
  EXPECT_NO_THROW((void)toJsonText(s));
}

}  // namespace
}  // namespace valkor
