/*
 * Turns a file's size and a bounded sample of its bytes into an MD5 code.
 * ComputeDictionaryFingerprint opens the file and passes a reader to FingerprintOf, which fills
 * one buffer and hashes it. The size text comes first, so equal samples with different size values
 * still hash different input.
 */
#include "manager/fingerprint.h"

#include <cstdio>
#include <memory>

#include "common/md5.h"
#include "platform/file.h"

uint32_t FingerprintSizeValue(uint64_t fileSize) {
  while (fileSize >= (uint64_t{1} << 32)) fileSize >>= 1;
  return static_cast<uint32_t>(fileSize);
}

std::string FingerprintOf(uint64_t fileSize, const FingerprintReader& read) {
  const uint32_t s = FingerprintSizeValue(fileSize);

  // One zero-filled buffer per call: the size text, then the sample.
  constexpr size_t kBufferSize = 8 + kFingerprintSampleSize;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBufferSize]());
  char sizeText[9];
  std::snprintf(sizeText, sizeof sizeText, "%08X", s);
  std::copy(sizeText, sizeText + 8, buffer.get());

  uint32_t sampleLength;
  if (s < kFingerprintLargeFile) {
    sampleLength = s < kFingerprintSampleSize ? s : kFingerprintSampleSize;
    read(0, buffer.get() + 8, sampleLength);
  } else {
    sampleLength = kFingerprintSampleSize;
    // The step comes from S, not the real size: a 5 GiB file has S = 2,684,354,560 and step
    // 268,435,456, so its pieces all lie in the first half.
    const uint64_t step = s / 10;
    for (uint32_t i = 0; i < 10; ++i) {
      read(i * step, buffer.get() + 8 + size_t{i} * kFingerprintPieceSize, kFingerprintPieceSize);
    }
  }
  char digest[33];
  // Hashes only the part in use, so an empty file gives the digest of the eight size digits alone.
  Md5HexDigest(buffer.get(), 8 + sampleLength, digest);
  return std::string(digest, 32);
}

bool ComputeDictionaryFingerprint(const std::string& path, std::string& code) {
  platform::File file;
  if (!file.Open(path)) return false;
  const int64_t size = file.Size();
  code = FingerprintOf(size < 0 ? 0 : static_cast<uint64_t>(size),
                       [&file](uint64_t offset, void* buffer, size_t n) { return file.ReadAt(offset, buffer, n); });
  return true;
}
