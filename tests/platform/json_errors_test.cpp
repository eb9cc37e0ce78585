/*
 * Checks how JSON errors are worded: the place first, if there is one, then what was expected and
 * the value found, shortened when long.
 */
#include "platform/json_errors.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gemtide {
namespace {

using Json = nlohmann::json;

// Takes a plain function pointer, so the lambdas passed in cannot capture. The fallback text makes
// a missing throw show up as a mismatch.
std::string MessageOf(void (*fail)()) {
  try {
    fail();
  } catch (const Error& error) {
    return error.message;
  }
  return "nothing thrown";
}

TEST(JsonErrorsTest, AnErrorNamesItsPlaceUnlessItIsTheTop) {
  EXPECT_EQ(MessageOf([] { json_errors::Fail("object \"Board\"", "missing key \"name\""); }),
            "object \"Board\": missing key \"name\"");
  EXPECT_EQ(MessageOf([] { json_errors::Fail("", "missing key \"name\""); }),
            "missing key \"name\"");
  EXPECT_EQ(MessageOf([] { json_errors::Unexpected("duration", "a number", Json("long")); }),
            "duration: expected a number, got \"long\"");
  EXPECT_EQ(json_errors::Quoted("Main"), "\"Main\"");
}

TEST(JsonErrorsTest, ValuesAreShownAsTheFileSpellsThemCutShort) {
  struct Case {
    Json value;
    std::string shown;
  };
  // The cut is at 40 characters, quotes included: 38 x's fit exactly, while 40 would need 42 and
  // become a quote, 36 x's and three dots.
  const std::vector<Case> cases{
      {Json(12), "12"},
      {Json::parse(R"({"a":[1,2]})"), R"({"a":[1,2]})"},
      {Json(std::string(40, 'x')), '"' + std::string(36, 'x') + "..."},
      {Json(std::string(38, 'x')), '"' + std::string(38, 'x') + '"'},
      {Json(std::string("\xff")), "\"\xEF\xBF\xBD\""},  // not UTF-8: replaced, not thrown
  };
  for (const Case& c : cases) EXPECT_EQ(json_errors::Shown(c.value), c.shown) << c.shown;
}

}  // namespace
}  // namespace gemtide
