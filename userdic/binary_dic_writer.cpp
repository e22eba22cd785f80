/*
 * Packs dictionary items into records, compresses each one and writes data.vrb together with the
 * entry.dat that locates them. A writer is used as Begin, then Add per item, then Commit; the flag
 * ok_ links the calls, and a failed step leaves it false so that Commit discards instead of
 * replacing the old files. Add sends its item through SerializeBinaryDicRecord, which builds the
 * raw record and runs it through the writer's one compressor, and the running offset ties each
 * entry to its bytes in data.vrb.
 */
#include "userdic/binary_dic_writer.h"

#include <zlib.h>

#include <limits>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "platform/path.h"
#include "common/encoding.h"

namespace {

// A header text holds at most this many bytes (one length byte).
constexpr size_t kMaxHeaderText = 255;

// The text cut to at most 255 bytes without splitting a UTF-8 character.
std::string_view HeaderText(std::string_view text) { return Utf8Prefix(text, kMaxHeaderText); }

// The caller keeps the text within 255 bytes; 256 would wrap to a length byte of 0 while all its
// bytes were still appended.
void PutHeaderText(std::string& header, std::string_view text) {
  header.push_back(static_cast<char>(text.size()));
  header.append(text);
}

// The reader inflates at most this much for one record; a larger one could
// be written but never read.
constexpr uint64_t kMaxRawRecord = kInflateDefaultMaxOutput;

}  // namespace

bool BinaryDicRawRecord(const VRTextItem& item, std::string& record) {
  // The four 4s are the two list counts and the headword and body lengths. The sum is made in 64
  // bits before record is touched, and a total within 32 bits also bounds each key's length. One
  // key "ABC" with "abc" and "xyz" gives 16 + 6 + 7 = 29.
  uint64_t size = 4 + 4 + 4 + 4 + uint64_t{item.headword.size()} + item.body.size();
  for (const auto* keys : {&item.forwardKeys, &item.keywordKeys}) {
    if (keys->size() > UINT32_MAX) return false;
    for (const std::string& key : *keys) size += 4 + uint64_t{key.size()};
  }
  if (size > UINT32_MAX || item.headword.size() > UINT32_MAX || item.body.size() > UINT32_MAX) {
    return false;
  }
  record.clear();
  record.reserve(static_cast<size_t>(size));
  ByteWriter out(record);
  for (const auto* keys : {&item.forwardKeys, &item.keywordKeys}) {
    out.U32LE(static_cast<uint32_t>(keys->size()));
    for (const std::string& key : *keys) {
      out.U32LE(static_cast<uint32_t>(key.size()));
      out.Bytes(key.data(), key.size());
    }
  }
  out.U32LE(static_cast<uint32_t>(item.headword.size()));
  out.Bytes(item.headword.data(), item.headword.size());
  out.U32LE(static_cast<uint32_t>(item.body.size()));
  out.Bytes(item.body.data(), item.body.size());
  return true;
}

struct ZlibCompressor::State {
  // Zeroed so that zlib finds no custom allocators and uses its own.
  z_stream z{};
  bool ready = false;
};

ZlibCompressor::ZlibCompressor() : state_(std::make_unique<State>()) {
  // The default level, window and memory level: streams begin 0x78 0x9C.
  state_->ready = deflateInit(&state_->z, Z_DEFAULT_COMPRESSION) == Z_OK;
}

ZlibCompressor::~ZlibCompressor() {
  if (state_->ready) deflateEnd(&state_->z);
}

// data must not point into stream, which is resized before data is read. The reset starts a new
// stream on the memory already held.
bool ZlibCompressor::Compress(std::string_view data, std::string& stream) {
  z_stream& z = state_->z;
  if (!state_->ready || deflateReset(&z) != Z_OK) return false;
  if (data.size() > std::numeric_limits<uInt>::max()) return false;
  // With room for deflateBound bytes a single deflate call with Z_FINISH can complete the stream,
  // so any result but Z_STREAM_END is a failure.
  stream.resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(stream.data());
  z.avail_out = static_cast<uInt>(stream.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) return false;
  stream.resize(z.total_out);
  return true;
}

bool CompressBlock(std::string_view data, std::string& stream) {
  ZlibCompressor compressor;
  return compressor.Compress(data, stream);
}

bool SerializeBinaryDicRecord(const VRTextItem& item, std::string& stream, uint32_t& rawSize,
                              ZlibCompressor& compressor) {
  std::string record;
  if (!BinaryDicRawRecord(item, record) || record.size() > kMaxRawRecord) return false;
  // Add subtracts 4 from the stream's size and reads bytes 2 and 3, so a shorter stream must not
  // get through.
  if (!compressor.Compress(record, stream) || stream.size() < 6) return false;
  rawSize = static_cast<uint32_t>(record.size());
  return true;
}

std::string BinaryDicDataPath(const std::string& folder) { return platform::JoinPath(folder, "data.vrb"); }
std::string BinaryDicEntryPath(const std::string& folder) { return platform::JoinPath(folder, "entry.dat"); }

BinaryDicWriter::BinaryDicWriter(const std::string& folder, uint64_t maxDataSize)
    : data_(BinaryDicDataPath(folder)), entries_(BinaryDicEntryPath(folder)), maxDataSize_(maxDataSize) {}

bool BinaryDicWriter::Begin(std::string_view title, const char* secondText) {
  // Old files marked read-only are the user's to keep as they are.
  if (platform::IsReadOnlyFile(data_.target_path()) || platform::IsReadOnlyFile(entries_.target_path())) {
    return ok_ = false;
  }
  ok_ = data_.Open() && entries_.Open();
  if (!ok_) return false;
  std::string header;
  PutHeaderText(header, kBinaryDicMagic);
  PutHeaderText(header, kBinaryDicVersion);
  PutHeaderText(header, HeaderText(title));
  PutHeaderText(header, HeaderText(secondText ? std::string_view(secondText) : std::string_view()));
  ok_ = header.size() <= maxDataSize_ && data_.Write(header);
  offset_ = header.size();
  return ok_;
}

bool BinaryDicWriter::Add(const VRTextItem& item) {
  if (!ok_) return false;
  uint32_t rawSize = 0;
  ok_ = SerializeBinaryDicRecord(item, stream_, rawSize, compressor_);
  if (!ok_) return false;
  // data.vrb holds the stream from its third byte on; bytes 2 and 3 go into
  // the entry, bytes 0 and 1 (0x78 0x9C) nowhere.
  const uint64_t stored = stream_.size() - 4;
  if (offset_ + stored > maxDataSize_) return ok_ = false;
  // After a 30-byte header, a 40-byte stream stores 36 bytes: its entry says offset 30 and length
  // 36, and the next record starts at 66.
  uint8_t entry[kBinaryEntrySize];
  ByteWriter out(entry, sizeof entry);
  out.U32LE(static_cast<uint32_t>(offset_));
  out.U32LE(static_cast<uint32_t>(stored));
  out.U32LE(rawSize);
  out.U8(static_cast<uint8_t>(stream_[2]));
  out.U8(static_cast<uint8_t>(stream_[3]));
  ok_ = entries_.Write(entry, sizeof entry) && data_.Write(stream_.data() + 4, stored);
  offset_ += stored;
  return ok_;
}

bool BinaryDicWriter::Commit() {
  if (!ok_) {
    data_.Discard();
    entries_.Discard();
    return false;
  }
  // Lowered before the renaming, so a later Add or a second Commit returns false whether or not
  // the renaming worked.
  ok_ = false;
  return platform::CommitAll({&entries_, &data_});
}

bool WriteBinaryDic(const char* title, const char* secondText, const char* folder,
                    const std::vector<VRTextItem>& items, const TextDicProgress& progress) {
  if (folder == nullptr) return false;
  BinaryDicWriter writer(folder);
  if (!writer.Begin(title ? std::string_view(title) : std::string_view(), secondText)) return false;
  for (const VRTextItem& item : items) {
    // Returning early skips Commit, so the old files are not replaced; the temporaries are then
    // left to the destruction of the writer's two files.
    if (!writer.Add(item)) return false;
    if (progress) progress(1000);
  }
  return writer.Commit();
}
