/*
 * Checks that format names with no row, or with a row that has no indexes, make no reader.
 */
#include "readers/index_maker.h"

#include <gtest/gtest.h>

#include "index/index_batch.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

TEST(IndexMakerTest, UnknownAndTextFormatsMakeNothing) {
  // The lower case of "epwing" and the space after "EPWING " are each enough to miss the row.
  for (const char* format : {"VRText", "epwing", "EPWING ", ""}) {
    DictionaryIndexJob job;
    job.formatName = format;
    job.code = kCode;
    IndexMergeBatch sink("");
    const IndexMakeResult r = MakeDictionaryIndex(BuiltInFormats(), job, sink);
    EXPECT_EQ(r.status, IndexMakeStatus::kUnknownFormat) << format;
    EXPECT_EQ(r.dictionary, nullptr);
  }
}

}  // namespace
