#include "index/word_list_block.h"

bool WordListBlock::Check() const {
  Cursor records = Records();
  WordListRecord record;
  while (records.Next(record)) {
  }
  if (records.damaged()) return false;
  // The end mark right after the last record.
  const uint8_t* last = record.units.data() + record.units.size() + 8;
  return LoadU16LE(last) == kWordListEndMark;
}
