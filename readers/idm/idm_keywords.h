// Index words from rendered entries: the texts between the index marks of a
// page rendered in index-marker mode, cleaned and split into index words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "readers/base/index_words.h"

// Receives each marked text that is not empty, in page order: all derived-
// word texts (derived = true) first, then all keyword texts.
using IdmHarvestSink = std::function<void(std::string& text, bool derived)>;

// Walks a page for DRV texts, then again for KEY texts. An opening mark
// without a closing one after it ends that walk.
void HarvestMarkedTexts(std::string_view html, const IdmHarvestSink& sink);

// Adds the index words of one marked text of record `record` to words (a
// derived text's to the forward kind, a keyword text's to the keywords): tags
// removed, blanks, line feeds, tabs, stress and syllable marks dropped, a
// leading "the "/"The " dropped, references decoded; a derived text is one
// word; a keyword text also yields its forms without and with its bracketed
// parts, and its blank- and slash-separated words. A text beginning with
// "-", or a derived text holding ", ", adds nothing.
void SplitKeywords(std::string& text, uint32_t record, IndexWordCollector& words, bool derived);
