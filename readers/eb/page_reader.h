// What the EB page readers share: a position in the stream they present,
// which Seek sets and Tell gives without touching any file.
#pragma once

#include <cstdint>

#include "common/file_reader.h"

class CStreamPageReader : public CFileReader {
 public:
  int64_t Tell() override { return position_; }
  // Any value is accepted; a read at a position the stream does not hold
  // delivers nothing.
  void Seek(int64_t position) override { position_ = position; }

 protected:
  int64_t position_ = 0;
};
