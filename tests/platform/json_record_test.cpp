/*
 * Tests how structs become JSON and back through field lists declared inside them. Records
 * declared with VALKOR_RECORD are read leniently, while those with VALKOR_CONTENT_RECORD check
 * required fields, ranges and a final recordCheck. In both kinds a failed read gives no record and
 * fills an error text instead of throwing. The Zones tests share one valid base text, so each case
 * adds or replaces just the part it is about.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/json_record.h"
#include "support/temp_dir.h"

namespace valkor {
namespace {

struct Sample {
  std::string name;
  int count = 0;
  float ratio = 0;
  bool on = false;
  // A default other than the empty string, so a test can tell a missing field from one that was
  // read as empty.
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
  // The number 50 becomes the text "50", and 7.0 is accepted for an int because it is whole. A
  // null leaves the default in place, and the unknown key extra is ignored.
  auto r = parseRecord<Sample>(R"({"name": 50, "count": 7.0, "on": null, "extra": [1]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "50");
  EXPECT_EQ(r->count, 7);
  EXPECT_FALSE(r->on);
  EXPECT_EQ(r->tail, "keep");
}

TEST(JsonRecord, FailuresAreReportedNotThrown) {
  // Very deep nesting must end in an error rather than exhaust the stack. This text is never
  // closed, while deepField is well-formed JSON with the nested lists where a string belongs.
  std::string deep(100000, '[');
  std::string deepField = R"({"name":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
  // The leniency goes one way: a number may fill a string, but "7" may not fill an int. Fractions
  // such as 7.5, values outside the range of int, and 1 for a bool are refused as well.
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
  // 0xff cannot occur in UTF-8, and the JSON library's default way of writing throws on such text,
  // so toJsonText has to handle it.
  EXPECT_NO_THROW((void)toJsonText(s));
}

// ---- lenient records nest like content records ----

struct Inner {
  int x = 0;
  VALKOR_RECORD(x)
};
struct Outer {
  std::string id;
  std::vector<int> ids;
  Inner inner;
  VALKOR_RECORD(id, ids, inner)
};

TEST(JsonRecord, LenientRecordsNestAndKeepTheirLenientReading) {
  // The id 12 turning into "12" shows that the lenient rule also holds in a record that contains
  // other records.
  auto r = parseRecord<Outer>(R"({"id": 12, "ids": [1, 2], "inner": {"x": 3}})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "12");
  EXPECT_EQ(r->ids, (std::vector<int>{1, 2}));
  EXPECT_EQ(r->inner.x, 3);
  EXPECT_EQ(toJsonText(*r), R"({"id":"12","ids":[1,2],"inner":{"x":3}})");
  std::string error;
  EXPECT_FALSE(parseRecord<Outer>(R"({"inner": {"x": "3"}})", &error));
  // The path leads through the outer field to the inner one, joined by a dot.
  EXPECT_EQ(error, "field \"inner.x\" has the wrong type");
  // Null is accepted for a nested record and for a list, just as for a plain field.
  EXPECT_TRUE(parseRecord<Outer>(R"({"inner": null, "ids": null})"));
}

// ---- content records ----

struct Area {
  vec3 position{};
  vec3 size{1, 1, 1};
  // Limits on a vector apply to each component: size [1, 0, 1] is refused because of its 0.
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(position), VALKOR_OPTIONAL(size, record::above(0)))
};

struct Phase {
  float Time = 0, Radius = 0;
  // The range is checked on the number as written, before it is narrowed: 300 is reported as 300
  // and does not wrap to 44.
  uint8_t Damage = 0;
  bool AirDrop = false;
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED(Time, record::atLeast(0)),
                        VALKOR_REQUIRED(Radius, record::atLeast(0)),
                        VALKOR_REQUIRED(Damage, record::between(0, 255)),
                        VALKOR_OPTIONAL(AirDrop))
};

struct Zones {
  std::string name;
  int seats = 64;
  std::vector<Phase> phases;
  std::map<std::string, std::vector<Phase>> presets;
  std::optional<Area> spawner;
  // The default is a non-empty list, so a missing key can be told apart from an empty list, which
  // the nonEmpty rule refuses.
  std::vector<vec3> spawns{{1, 2, 3}};
  std::vector<std::string> tags;
  vec2 offset{};
  // The JSON key is title although the member is name, and errors use the key because that is what
  // the file's author sees.
  VALKOR_CONTENT_RECORD(VALKOR_REQUIRED_AS("title", name, record::nonEmpty()),
                        VALKOR_OPTIONAL(seats, record::between(1, 256)),
                        VALKOR_REQUIRED(phases, record::count(2)),
                        VALKOR_OPTIONAL(presets),
                        VALKOR_OPTIONAL(spawner),
                        VALKOR_OPTIONAL(spawns, record::nonEmpty()),
                        VALKOR_OPTIONAL(tags),
                        VALKOR_OPTIONAL(offset, record::between(-10, 10)))
  std::string recordCheck() const {
    // Starts at 1 because each phase is compared with the one before it. Radii 500 then 300 pass,
    // equal radii pass, and 1 then 2 gives "phase 1 grows the zone".
    for (size_t i = 1; i < phases.size(); ++i)
      if (phases[i].Radius > phases[i - 1].Radius) return fmt::format("phase {} grows the zone", i);
    // An empty text means that the record is accepted.
    return {};
  }
};

// A fragment without outer braces, so it can be put into different objects. It holds two phases,
// the least that count(2) allows.
constexpr const char* kPhases = R"("phases": [{"Time": 60, "Radius": 500, "Damage": 0},
                                               {"Time": 30.5, "Radius": 300, "Damage": 255, "AirDrop": true}])";

// Supplies the required title and phases, so a case needs to give only the fields it tests. With
// no extra fields the comma is left out as well, which keeps the text valid JSON.
std::string zonesText(const std::string& fields) {
  return "{\"title\": \"Isle\", " + std::string(kPhases) + (fields.empty() ? "" : ", " + fields) + "}";
}

TEST(JsonRecord, ContentRecordsReadListsMapsVectorsAndNestedRecords) {
  auto z = parseRecord<Zones>(zonesText(R"("seats": 60, "presets": {"classic.easy": [{"Time": 1, "Radius": 2, "Damage": 3}]},
      "spawner": {"position": [1, 2, 3.5]}, "spawns": [[0, 0, 0], [-4, 5, 6]], "tags": ["a", "b"],
      "offset": [-1.5, 2], "comment": "ignored")"));
  ASSERT_TRUE(z);
  EXPECT_EQ(z->name, "Isle");
  EXPECT_EQ(z->seats, 60);
  ASSERT_EQ(z->phases.size(), 2u);
  EXPECT_EQ(z->phases[1].Time, 30.5f);
  EXPECT_EQ(z->phases[1].Damage, 255);
  EXPECT_TRUE(z->phases[1].AirDrop);
  EXPECT_FALSE(z->phases[0].AirDrop) << "an optional field keeps its default";
  // The dot belongs to the map key and is not taken as a path into a nested object.
  ASSERT_EQ(z->presets.count("classic.easy"), 1u);
  EXPECT_EQ(z->presets.at("classic.easy")[0].Damage, 3);
  ASSERT_TRUE(z->spawner);
  EXPECT_EQ(z->spawner->position, (vec3{1, 2, 3.5f}));
  EXPECT_EQ(z->spawner->size, (vec3{1, 1, 1}));
  EXPECT_EQ(z->spawns, (std::vector<vec3>{{0, 0, 0}, {-4, 5, 6}}));
  EXPECT_EQ(z->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(z->offset, (vec2{-1.5f, 2}));

  auto back = recordFromJson<Zones>(toJson(*z));
  ASSERT_TRUE(back);
  // The whole texts are compared, so a field lost or changed on the way through JSON would show.
  EXPECT_EQ(toJsonText(*back), toJsonText(*z));

  auto bare = parseRecord<Zones>(zonesText(""));
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->spawner) << "a missing optional record is absent";
  EXPECT_EQ(bare->seats, 64);
  EXPECT_EQ(bare->spawns, (std::vector<vec3>{{1, 2, 3}}));
}

// Every error names the field's path and what is wrong, and gives no record.
TEST(JsonRecord, ContentRecordErrorsNameTheFieldAndTheProblem) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Each text is expected to produce exactly one message. List positions count from 0, as in
  // phases[1].Radius, and map keys are quoted. 1e20 is a whole number, so it is reported against
  // the range 1..256, while 7.5 is reported as not whole. The last case has valid fields and is
  // refused by recordCheck, whose text is used without a path.
  const Case cases[] = {
      {"[]", "must be a JSON object, not a list"},
      {std::string("{") + kPhases + "}", "title is missing"},
      {R"({"title": 5, )" + std::string(kPhases) + "}", "title must be a string, not a number"},
      {R"({"title": null, )" + std::string(kPhases) + "}", "title must be a string, not null"},
      {R"({"title": "", )" + std::string(kPhases) + "}", "title must not be empty"},
      {zonesText(R"("seats": 0)"), "seats must be 1..256, not 0"},
      {zonesText(R"("seats": 7.5)"), "seats must be a whole number, not 7.5"},
      {zonesText(R"("seats": "7")"), "seats must be a whole number, not a string"},
      {zonesText(R"("seats": 1e20)"), "seats must be 1..256, not 1e+20"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1}]})",
       "phases needs at least 2 entries, not 1"},
      {R"({"title": "x", "phases": {"Time": 1}})", "phases must be a list, not an object"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1}, 4]})",
       "phases[1] must be an object, not a number"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1}, {"Time": 1, "Damage": 1}]})",
       "phases[1].Radius is missing"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1}, {"Time": 1, "Radius": 1, "Damage": 1},
          {"Time": 1, "Radius": -5, "Damage": 1}]})",
       "phases[2].Radius must be at least 0, not -5"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 300}, {"Time": 1, "Radius": 1, "Damage": 1}]})",
       "phases[0].Damage must be 0..255, not 300"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1, "AirDrop": 1}, {"Time": 1, "Radius": 1, "Damage": 1}]})",
       "phases[0].AirDrop must be true or false, not a number"},
      {zonesText(R"("presets": {"classic.easy": [{"Time": 1, "Damage": 1}]})"),
       "presets[\"classic.easy\"][0].Radius is missing"},
      {zonesText(R"("presets": [])"), "presets must be an object, not a list"},
      {zonesText(R"("spawner": {"position": [0, 0]})"), "spawner.position must be 3 numbers [x, y, z]"},
      {zonesText(R"("spawner": {"position": [0, 0, 0], "size": [1, 0, 1]})"), "spawner.size must be positive, not 0"},
      {zonesText(R"("spawner": 3)"), "spawner must be an object, not a number"},
      {zonesText(R"("spawns": [])"), "spawns must not be empty"},
      {zonesText(R"("spawns": [[0, 0, "x"]])"), "spawns[0] must be 3 numbers [x, y, z]"},
      {zonesText(R"("tags": [1])"), "tags[0] must be a string, not a number"},
      {zonesText(R"("offset": [0, 11])"), "offset must be -10..10, not 11"},
      {R"({"title": "x", "phases": [{"Time": 1, "Radius": 1, "Damage": 1}, {"Time": 1, "Radius": 2, "Damage": 1}]})",
       "phase 1 grows the zone"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parseRecord<Zones>(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(JsonRecord, AFileIsReadWholeOrNotAtAllAndErrorsNameIt) {
  test::TempDir dir;
  std::string file = (dir / "zones.json").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(file) << zonesText(R"("spawns": [[0, 0, 0], [1, 1]])");
  std::string error;
  EXPECT_FALSE(recordFromFile<Zones>(file, &error));
  // The file name is put in front of the same message that parsing a text gives. Invalid JSON and
  // a file that cannot be opened have wordings of their own.
  EXPECT_EQ(error, file + ": spawns[1] must be 3 numbers [x, y, z]");
  std::ofstream(file, std::ios::trunc) << "{\"title\":";
  EXPECT_FALSE(recordFromFile<Zones>(file, &error));
  EXPECT_EQ(error, file + " is not valid JSON");
  EXPECT_FALSE(recordFromFile<Zones>((dir / "missing.json").string(), &error));
  EXPECT_EQ(error, "cannot open " + (dir / "missing.json").string());
  // The same path now holds a valid text and reads normally, so the earlier failures leave nothing
  // behind that affects a later read.
  std::ofstream(file, std::ios::trunc) << zonesText("");
  auto z = recordFromFile<Zones>(file, &error);
  ASSERT_TRUE(z) << error;
  EXPECT_EQ(z->phases.size(), 2u);
}

}  // namespace
}  // namespace valkor
