/*
 * Checks how expandText turns $expression$ and %name% markers into plain text. The fixture pins
 * the clock and builds a context with score 15 and chapter "Prologue", so each expected text is
 * exact, and expanded() runs one text through a buffer of its own. Later tests swap the clock,
 * pass a buffer of the context as the output, or set the scan allowance by hand.
 */
#include "script/text_expansion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/local_time.h"
#include "script/execution.h"
#include "script/settings.h"
#include "script/text_buffer.h"
#include "script_fixture.h"

namespace {

LocalTime fifthOfMarch() { return LocalTime{2004, 3, 5, 7, 8, 9}; }
// A year of three digits and a month of one, so that padding shows: 987 must come out as "0987"
// and 1 as "01".
LocalTime firstOfJanuary() { return LocalTime{987, 1, 1, 23, 59, 0}; }

// The buffer starts out filled, so a match also shows that expandText replaces the old text
// instead of appending to it.
std::string expanded(ScriptContext* context, const std::string& text) {
  TextBuffer* output = createTextBuffer();
  textBufferSet(output, "old content");
  expandText(context, output, text.c_str());
  std::string result = textBufferData(output);
  destroyTextBuffer(output);
  return result;
}

class TextExpansion : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set again before each test, so that the date PadsTheYearAndMonth installs does not carry
    // over into the next one.
    setLocalTimeSource(fifthOfMarch);
    script_ = makeScript({{"Variables.xml", variablesXml({{"score", "local"}})}});
    ASSERT_TRUE(script_);
    setVariable(script_.get(), "score", 15);
    textBufferSet(script_->chapterName, "Prologue");
  }
  ScriptPtr script_;
};

TEST_F(TextExpansion, FillsInThePlaceholders) {
  // A doubled marker gives one literal character, so "$$$score$$$" reads as "$$", "$score$", "$$"
  // and yields "$15$". An unclosed marker runs to the end of the text, and an unknown name, or one
  // in the wrong case, expands to nothing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Score: $score$", "Score: 15"},
      {"$ score $", "15"},
      {"$\tscore\t$!", "15!"},
      {"$undeclared$", ""},
      {"$\"abc\"$", "abc"},
      {"$score*2-1$ and $score<3$", "29 and 0"},
      {"$0-2147483647-1$", "-2147483648"},
      {"50$$ off", "50$ off"},
      {"100%% sure", "100% sure"},
      {"$$$score$$$", "$15$"},
      {"%month%", "03"},
      {"%year%-%month%-%day% %chapter%", "2004-03-05 Prologue"},
      {"%hour%:%minute%:%second%", "07:08:09"},
      {"% year %", "2004"},
      {"%Year%", ""},
      {"%weather%", ""},
      {"Hello %year", "Hello 2004"},
      {"Score $score", "Score 15"},
      {"Open $", "Open 0"},  // the empty expression reads as 0
      {"Only text, no markers.", "Only text, no markers."},
      {"", ""},
      {"\xe3\x81\x82 $score$ \xe3\x81\x84", "\xe3\x81\x82 15 \xe3\x81\x84"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(expanded(script_.get(), text), expected) << text;
}

TEST_F(TextExpansion, PadsTheYearAndMonth) {
  setLocalTimeSource(firstOfJanuary);
  EXPECT_EQ(expanded(script_.get(), "%year%/%month%/%day% %hour%h"), "0987/01/01 23h");
}

TEST_F(TextExpansion, ExpandsTheDefaultSaveNameTemplate) {
  EXPECT_EQ(expanded(script_.get(), saveNameTemplate(scriptSettings(script_.get()))),
            "2004-03-05 Prologue");
}

TEST_F(TextExpansion, TheChapterNameMayReferToItself) {
  // The old name has to be read for %chapter% before the same buffer takes the result.
  expandText(script_.get(), script_->chapterName, "%chapter%, part two");
  EXPECT_STREQ(textBufferData(script_->chapterName), "Prologue, part two");
  // A text taken from the output itself is read before it is overwritten.
  expandText(script_.get(), script_->message, "$score$ points");
  expandText(script_.get(), script_->message, textBufferData(script_->message));
  EXPECT_STREQ(textBufferData(script_->message), "15 points");
  expandText(script_.get(), script_->scratch, "$score$%%");
  EXPECT_STREQ(textBufferData(script_->scratch), "15%");
}

// Within an advance every character and placeholder counts toward what it may scan; once
// that is spent, expressions have no value, while the plain text and the names still expand.
TEST_F(TextExpansion, DrawsOnWhatTheAdvanceMayScan) {
  const std::string text = "Day %day%, score $score$.";
  script_->allowance = AdvanceAllowance{true, 1, 1, 10000, kAdvanceFileByteLimit, false, false};
  EXPECT_EQ(expanded(script_.get(), text), "Day 05, score 15.");
  // The text has 25 characters, and the charge must be higher than that because placeholders count
  // as well.
  long spent = 10000 - script_->allowance.scan;
  EXPECT_GT(spent, static_cast<long>(text.size()));
  script_->allowance.scan = 0;
  EXPECT_EQ(expanded(script_.get(), text), "Day 05, score .");
  // Outside an advance nothing is counted.
  script_->allowance = AdvanceAllowance{false, 1, 1, 0, kAdvanceFileByteLimit, false, false};
  EXPECT_EQ(expanded(script_.get(), text), "Day 05, score 15.");
  // The scan count of 0 neither held the expression back nor went below zero.
  EXPECT_EQ(script_->allowance.scan, 0);
}

}  // namespace
