/*
 * Checks a growable, NUL-terminated text buffer by writing to it and comparing its text, length
 * and capacity with exact expected values. Capacity starts at 8 bytes and doubles until the text
 * and its NUL fit; writes return 0, or 1 when an allocation fails. The later tests call
 * failAllocation(n) just before the operation under test, so that its nth allocation fails, and
 * then check that the former text is still there.
 */
#include "script/text_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/engine_alloc.h"

namespace {

// Frees the buffer through destroyTextBuffer, also when a failed ASSERT leaves the test early.
struct BufferDeleter {
  void operator()(TextBuffer* buffer) const { destroyTextBuffer(buffer); }
};
using BufferPtr = std::unique_ptr<TextBuffer, BufferDeleter>;

BufferPtr makeBuffer() { return BufferPtr(createTextBuffer()); }

}  // namespace

TEST(TextBuffer, StartsEmptyWithEightBytes) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  EXPECT_STREQ(textBufferData(buffer.get()), "");
  EXPECT_EQ(buffer->length, 0);
  EXPECT_EQ(buffer->capacity, 8);
}

TEST(TextBuffer, PutCharGrowsOnlyWhenTheNulNoLongerFits) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  // Seven characters and the NUL fill the 8 bytes exactly; the eighth character needs a ninth byte
  // and so doubles the capacity.
  for (char c : std::string("abcdefg")) ASSERT_EQ(textBufferPutChar(buffer.get(), c), 0);
  EXPECT_EQ(buffer->capacity, 8);
  ASSERT_EQ(textBufferPutChar(buffer.get(), 'h'), 0);
  EXPECT_EQ(buffer->capacity, 16);
  EXPECT_STREQ(textBufferData(buffer.get()), "abcdefgh");
  EXPECT_EQ(buffer->length, 8);
}

TEST(TextBuffer, ReserveDoublesUntilTheSizeFits) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferReserve(buffer.get(), 8), 0);
  EXPECT_EQ(buffer->capacity, 8);  // equal to the capacity: no growth
  // Twenty characters and the NUL need 21 bytes, so the capacity goes 8, 16, 32; reserving 65 then
  // takes it through 64 to 128.
  ASSERT_EQ(textBufferSet(buffer.get(), "twenty characters!!!"), 0);
  EXPECT_EQ(buffer->capacity, 32);
  EXPECT_EQ(buffer->length, 20);
  ASSERT_EQ(textBufferReserve(buffer.get(), 65), 0);
  EXPECT_EQ(buffer->capacity, 128);
  EXPECT_STREQ(textBufferData(buffer.get()), "twenty characters!!!");
}

TEST(TextBuffer, SetAppendSetNAndClear) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferSet(buffer.get(), "Good"), 0);
  ASSERT_EQ(textBufferAppend(buffer.get(), " morning"), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "Good morning");
  EXPECT_EQ(buffer->length, 12);
  ASSERT_EQ(textBufferSetN(buffer.get(), "chapter two", 7), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "chapter");
  EXPECT_EQ(buffer->length, 7);
  ASSERT_EQ(textBufferSetN(buffer.get(), "anything", 0), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "");
  EXPECT_EQ(buffer->length, 0);
  ASSERT_EQ(textBufferSet(buffer.get(), "again"), 0);
  int capacity = buffer->capacity;
  textBufferClear(buffer.get());
  EXPECT_STREQ(textBufferData(buffer.get()), "");
  EXPECT_EQ(buffer->length, 0);
  EXPECT_EQ(buffer->capacity, capacity);
}

TEST(TextBuffer, AppendingItsOwnTextSurvivesTheMove) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferSet(buffer.get(), "abcdef"), 0);
  // The source lies in the storage being grown: 12 characters and the NUL exceed 8 bytes, so a
  // pointer taken before the growth may no longer be valid when the text is copied.
  ASSERT_EQ(textBufferAppend(buffer.get(), textBufferData(buffer.get())), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "abcdefabcdef");
  // Here nothing grows, but the source is the buffer's own tail, so the write must cope with
  // reading from the text it replaces.
  ASSERT_EQ(textBufferSet(buffer.get(), textBufferData(buffer.get()) + 6), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "abcdef");
}

TEST(TextBuffer, AppendFormatGrowsAndAppendsTheWholeText) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferSet(buffer.get(), "n="), 0);
  ASSERT_EQ(textBufferAppendFormat(buffer.get(), "%d", -2147483647), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "n=-2147483647");
  EXPECT_EQ(buffer->length, 13);
  EXPECT_EQ(buffer->capacity, 16);
  ASSERT_EQ(textBufferAppendFormat(buffer.get(), "%s|%05d", "slot", 7), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "n=-2147483647slot|00007");
  std::string longText(300, 'w');
  ASSERT_EQ(textBufferAppendFormat(buffer.get(), "%s", longText.c_str()), 0);
  EXPECT_EQ(std::string(textBufferData(buffer.get())), "n=-2147483647slot|00007" + longText);
  // 23 characters plus 300 and the NUL need 324 bytes, and the next doubling that holds them is
  // 512.
  EXPECT_EQ(buffer->capacity, 512);
}

TEST(TextBuffer, FailuresKeepTheFormerText) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferSet(buffer.get(), "kept"), 0);
  struct Case {
    const char* name;
    int (*write)(TextBuffer*);
  };
  const Case cases[] = {
      {"set", [](TextBuffer* b) { return textBufferSet(b, "a text of some length"); }},
      {"append", [](TextBuffer* b) { return textBufferAppend(b, " and more text"); }},
      {"setN", [](TextBuffer* b) { return textBufferSetN(b, "0123456789abc", 12); }},
      {"format", [](TextBuffer* b) { return textBufferAppendFormat(b, "%d%d", 123456, 7890); }},
      {"reserve", [](TextBuffer* b) { return textBufferReserve(b, 100); }},
  };
  // The cases share one buffer. Each needs more than 8 bytes, so it must allocate, and the
  // unchanged capacity checked here guarantees the same for the next case.
  for (const Case& c : cases) {
    failAllocation(1);
    EXPECT_EQ(c.write(buffer.get()), 1) << c.name;
    EXPECT_STREQ(textBufferData(buffer.get()), "kept") << c.name;
    EXPECT_EQ(buffer->length, 4) << c.name;
    EXPECT_EQ(buffer->capacity, 8) << c.name;
  }
  // This fits exactly without allocating, which leaves the next character to trigger the growth
  // that fails.
  ASSERT_EQ(textBufferSet(buffer.get(), "1234567"), 0);
  failAllocation(1);
  EXPECT_EQ(textBufferPutChar(buffer.get(), '8'), 1);
  EXPECT_STREQ(textBufferData(buffer.get()), "1234567");
  failAllocation(0);
  EXPECT_EQ(textBufferPutChar(buffer.get(), '8'), 0);
  EXPECT_STREQ(textBufferData(buffer.get()), "12345678");
}

TEST(TextBuffer, FormatFailingAfterOneGrowthDiscardsThePartialOutput) {
  BufferPtr buffer = makeBuffer();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(textBufferSet(buffer.get(), "ab"), 0);
  std::string longText(40, 'p');
  // Failing on the second allocation shows that formatting grows in steps, so the text must end at
  // "ab" again although the first step succeeded.
  failAllocation(2);  // 8 -> 16 succeeds, 16 -> 32 fails
  EXPECT_EQ(textBufferAppendFormat(buffer.get(), "%s", longText.c_str()), 1);
  EXPECT_STREQ(textBufferData(buffer.get()), "ab");
  EXPECT_EQ(buffer->length, 2);
}

TEST(TextBuffer, CreateFailsCleanly) {
  // With 2, the first allocation has already succeeded, and creation must still return null rather
  // than a half-made buffer.
  for (int nth = 1; nth <= 2; ++nth) {
    failAllocation(nth);
    EXPECT_EQ(createTextBuffer(), nullptr) << nth;
  }
}
