#include "readers/idm/ldoce5/ldoce5_side_archive.h"

#include <utility>

#include "readers/idm/idm_archive.h"

void IdBlockIndex::Build(std::string_view text, std::string_view opening,
                         std::string_view closing) {
  text_ = text;
  opening_ = opening;
  closing_ = closing;
  blocks_.clear();
  firstOf_.clear();
  // Blocks are addressed by 32-bit positions; an archive is far smaller
  // (LoadArchiveContent stops at kIdmMaxLoadedFile), but a longer text is
  // only indexed up to there.
  if (text.size() >= kNoEnd) text = text.substr(0, kNoEnd - 1);
  firstOf_.reserve(text.size() / 256);
  // First ids whose closing tag has not come yet. Openings and closings
  // cannot overlap themselves or each other, and an id may hold either, so
  // every "<" is looked at once, id bytes included.
  std::vector<uint32_t> waiting;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(closing)) {
      for (uint32_t b : waiting) blocks_[b].end = static_cast<uint32_t>(at + closing.size());
      waiting.clear();
      at += closing.size() - 1;
      continue;
    }
    if (!rest.starts_with(opening)) continue;
    const size_t idStart = at + opening.size();
    const size_t quote = text.find('"', idStart);
    if (quote != std::string_view::npos) {
      const auto [it, added] = firstOf_.try_emplace(text.substr(idStart, quote - idStart),
                                                    static_cast<uint32_t>(blocks_.size()));
      if (added) {
        waiting.push_back(it->second);
        blocks_.push_back(Block{static_cast<uint32_t>(at)});
      }
    }
    at = idStart - 1;
  }
}

std::optional<std::string_view> IdBlockIndex::Find(std::string_view id) const {
  // An id with a quote in it (no attribute value has one) is not indexed:
  // the text is searched for it.
  if (id.find('"') != std::string_view::npos) {
    const std::string search = opening_ + std::string(id) + '"';
    const size_t start = text_.find(search);
    if (start == std::string_view::npos) return std::nullopt;
    const size_t close = text_.find(closing_, start);
    if (close == std::string_view::npos) return std::nullopt;
    return text_.substr(start, close + closing_.size() - start);
  }
  const auto it = firstOf_.find(id);
  if (it == firstOf_.end()) return std::nullopt;
  const Block& b = blocks_[it->second];
  if (b.end == kNoEnd) return std::nullopt;
  return text_.substr(b.start, b.end - b.start);
}

void Ldoce5SideArchive::Assign(std::string text) {
  content_ = std::move(text);
  index_.Build(content_, opening_, closing_);
  loaded_ = true;
}

std::optional<std::string_view> Ldoce5SideArchive::FindIdTag(std::string_view id) {
  if (!loaded_) {
    std::string text;
    if (!folder_.empty()) LoadArchiveContent(folder_, text);
    Assign(std::move(text));
  }
  return index_.Find(id);
}
