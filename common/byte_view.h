// Bounded views over bytes that came from a file. Every reader of a binary
// format goes through these: an offset or length from the file is turned
// into a sub-view, and a sub-view that does not fit is empty and "bad".
// Nothing here ever reads past the bytes that exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  ByteView(const void* data, size_t size) : ByteView(static_cast<const uint8_t*>(data), size) {}
  explicit ByteView(std::span<const uint8_t> s) : ByteView(s.data(), s.size()) {}
  explicit ByteView(std::string_view s) : ByteView(s.data(), s.size()) {}

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }

  // True when [offset, offset + length) lies inside the view; safe for any values.
  bool Fits(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  // The sub-view [offset, offset + length), or nothing when it does not fit.
  std::optional<ByteView> Sub(uint64_t offset, uint64_t length) const {
    if (!Fits(offset, length)) return std::nullopt;
    return ByteView(data_ + offset, static_cast<size_t>(length));
  }
  // From offset to the end, or nothing when offset is past the end.
  std::optional<ByteView> From(uint64_t offset) const {
    if (offset > size_) return std::nullopt;
    return ByteView(data_ + offset, size_ - static_cast<size_t>(offset));
  }

  std::optional<uint8_t> U8(uint64_t off) const {
    if (!Fits(off, 1)) return std::nullopt;
    return data_[off];
  }
  std::optional<uint16_t> U16LE(uint64_t off) const { return Get<uint16_t>(off, false); }
  std::optional<uint32_t> U32LE(uint64_t off) const { return Get<uint32_t>(off, false); }
  std::optional<uint64_t> U64LE(uint64_t off) const { return Get<uint64_t>(off, false); }
  std::optional<uint16_t> U16BE(uint64_t off) const { return Get<uint16_t>(off, true); }
  std::optional<uint32_t> U32BE(uint64_t off) const { return Get<uint32_t>(off, true); }
  std::optional<uint64_t> U64BE(uint64_t off) const { return Get<uint64_t>(off, true); }

  std::string_view AsString() const {
    return std::string_view(reinterpret_cast<const char*>(data_), size_);
  }

 private:
  template <typename T>
  std::optional<T> Get(uint64_t off, bool big) const {
    if (!Fits(off, sizeof(T))) return std::nullopt;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      size_t idx = big ? i : sizeof(T) - 1 - i;
      v = static_cast<T>((v << 8) | data_[off + idx]);
    }
    return v;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// A forward cursor over a view: each read advances, and the first read that
// does not fit sets bad() and yields nothing (0 or an empty view) from then on.
class ByteCursor {
 public:
  explicit ByteCursor(ByteView v) : v_(v) {}

  bool bad() const { return bad_; }
  size_t pos() const { return pos_; }
  size_t left() const { return bad_ ? 0 : v_.size() - pos_; }
  bool AtEnd() const { return left() == 0; }

  uint8_t U8() { return Take<uint8_t>(1, [&](size_t p) { return *v_.U8(p); }); }
  uint16_t U16LE() { return Take<uint16_t>(2, [&](size_t p) { return *v_.U16LE(p); }); }
  uint32_t U32LE() { return Take<uint32_t>(4, [&](size_t p) { return *v_.U32LE(p); }); }
  uint64_t U64LE() { return Take<uint64_t>(8, [&](size_t p) { return *v_.U64LE(p); }); }
  uint16_t U16BE() { return Take<uint16_t>(2, [&](size_t p) { return *v_.U16BE(p); }); }
  uint32_t U32BE() { return Take<uint32_t>(4, [&](size_t p) { return *v_.U32BE(p); }); }
  uint64_t U64BE() { return Take<uint64_t>(8, [&](size_t p) { return *v_.U64BE(p); }); }

  ByteView Bytes(uint64_t length) {
    if (bad_ || !v_.Fits(pos_, length)) {
      bad_ = true;
      return ByteView();
    }
    ByteView out(v_.data() + pos_, static_cast<size_t>(length));
    pos_ += static_cast<size_t>(length);
    return out;
  }
  bool Skip(uint64_t length) {
    Bytes(length);
    return !bad_;
  }

 private:
  template <typename T, typename F>
  T Take(size_t n, F get) {
    if (bad_ || !v_.Fits(pos_, n)) {
      bad_ = true;
      return 0;
    }
    T v = get(pos_);
    pos_ += n;
    return v;
  }

  ByteView v_;
  size_t pos_ = 0;
  bool bad_ = false;
};
