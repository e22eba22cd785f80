// Bounded views over bytes that came from a file. Every reader of a binary
// format goes through these: an offset or length from the file is turned
// into a sub-view, and a sub-view that does not fit is empty and "bad".
// Nothing here ever reads past the bytes that exist. ByteWriter is the
// writers' twin, and the little-endian loads and stores below are the only
// ones in the tree.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// ---- Little-endian fields at a pointer the caller has checked ----

inline constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// On a little-endian host a field is one load (memcpy, which the compiler
// makes a single move); elsewhere it is put together byte by byte.
template <typename T>
inline T LoadLE(const uint8_t* p) {
  T v = 0;
  if constexpr (kLittleEndianHost) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (size_t i = sizeof(T); i-- > 0;) v = static_cast<T>((v << 8) | p[i]);
  }
  return v;
}
template <typename T>
inline T LoadBE(const uint8_t* p) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | p[i]);
  return v;
}
template <typename T>
inline void StoreLE(uint8_t* p, T v) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}
inline uint16_t LoadU16LE(const uint8_t* p) { return LoadLE<uint16_t>(p); }
inline uint32_t LoadU32LE(const uint8_t* p) { return LoadLE<uint32_t>(p); }
inline uint64_t LoadU64LE(const uint8_t* p) { return LoadLE<uint64_t>(p); }
inline void StoreU16LE(uint8_t* p, uint16_t v) { StoreLE(p, v); }
inline void StoreU32LE(uint8_t* p, uint32_t v) { StoreLE(p, v); }
inline void StoreU64LE(uint8_t* p, uint64_t v) { StoreLE(p, v); }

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

  // The view's bytes as UTF-16LE code units (an odd last byte is left out):
  // in place where the host and the alignment allow, else decoded into
  // scratch. Valid while the view's bytes and scratch are.
  std::u16string_view UnitsLE(std::u16string& scratch) const {
    if (kLittleEndianHost && reinterpret_cast<uintptr_t>(data_) % alignof(char16_t) == 0)
      return std::u16string_view(reinterpret_cast<const char16_t*>(data_), size_ / 2);
    return DecodeUnitsLE(scratch);
  }
  std::u16string_view DecodeUnitsLE(std::u16string& scratch) const {
    const size_t n = size_ / 2;
    scratch.resize(n);
    for (size_t i = 0; i < n; ++i) scratch[i] = static_cast<char16_t>(LoadU16LE(data_ + 2 * i));
    return scratch;
  }
  // The code units copied into out.
  void CopyUnitsLE(std::u16string& out) const {
    const size_t n = size_ / 2;
    out.resize(n);
    if (n == 0) return;
    if constexpr (kLittleEndianHost) {
      std::memcpy(out.data(), data_, 2 * n);
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(LoadU16LE(data_ + 2 * i));
    }
  }

 private:
  template <typename T>
  std::optional<T> Get(uint64_t off, bool big) const {
    if (!Fits(off, sizeof(T))) return std::nullopt;
    return big ? LoadBE<T>(data_ + off) : LoadLE<T>(data_ + off);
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

// The writers' twin of ByteCursor: fields go one after another into a
// buffer of fixed size (the first write that does not fit sets bad() and
// nothing is written from then on) or onto the end of a string that grows.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<uint8_t> out) : data_(out.data()), size_(out.size()) {}
  ByteWriter(uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ByteWriter(std::string& grow) : grow_(&grow), pos_(grow.size()) {}

  bool bad() const { return bad_; }
  // Bytes written (for a string: its length).
  size_t pos() const { return pos_; }

  void U8(uint8_t v) { Put(v); }
  void U16LE(uint16_t v) { Put(v); }
  void U32LE(uint32_t v) { Put(v); }
  void U64LE(uint64_t v) { Put(v); }
  void Bytes(const void* p, size_t n) {
    if (uint8_t* at = Room(n); at && n) std::memcpy(at, p, n);
  }
  void Bytes(ByteView v) { Bytes(v.data(), v.size()); }
  // UTF-16 code units, little-endian.
  void UnitsLE(std::u16string_view s) {
    uint8_t* at = Room(2 * s.size());
    if (!at || s.empty()) return;
    if constexpr (kLittleEndianHost) {
      std::memcpy(at, s.data(), 2 * s.size());
    } else {
      for (char16_t c : s) {
        StoreU16LE(at, c);
        at += 2;
      }
    }
  }
  // n zero bytes.
  void Zeros(size_t n) {
    if (uint8_t* at = Room(n); at && n) std::memset(at, 0, n);
  }

 private:
  template <typename T>
  void Put(T v) {
    if (uint8_t* at = Room(sizeof(T))) StoreLE(at, v);
  }
  uint8_t* Room(size_t n) {
    if (bad_) return nullptr;
    if (grow_) {
      grow_->resize(pos_ + n);
      uint8_t* at = reinterpret_cast<uint8_t*>(grow_->data()) + pos_;
      pos_ += n;
      return at;
    }
    if (n > size_ - pos_) {
      bad_ = true;
      return nullptr;
    }
    uint8_t* at = data_ + pos_;
    pos_ += n;
    return at;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::string* grow_ = nullptr;
  size_t pos_ = 0;
  bool bad_ = false;
};
