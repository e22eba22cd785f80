// The frame of the IDM title renderers: a title is mostly a table of rules.
// Each rule names the tags it takes (an exact tag name, a tag-name prefix or
// a prefix of the whole tag token), may require a text in the token and
// flags, and does one action given as data: texts per mode, index marks,
// dropping the tag, skipping to its close, copying it (allow-listed), pending
// texts, flags, a buffer switch, a media link, or a function where a row
// needs behaviour of its own. The first rule in table order that matches a
// tag wins; a tag no rule takes goes to the table's fallback.
//
// One call (IdmRenderCall) tokenises the entry, copies text tokens, runs
// each tag through the table and leaves the final assembly (buffers after
// the body, say) to the title.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/temp_media.h"
#include "readers/idm/render/idm_markers.h"
#include "readers/idm/render/render_output.h"
#include "readers/idm/render/token_cursor.h"

// What a page is rendered for: showing it, its plain text (no media), or
// the keyword harvest (index marks written).
enum class IdmMode : unsigned char { kNormal, kPlainText, kIndexMarker };

enum class IdmMatch : unsigned char {
  kName,         // the tag name (GetTagName, case kept) equals the key
  kNamePrefix,   // the tag name begins with the key
  kTokenPrefix,  // the whole tag token begins with the key
  kToken,        // the whole tag token equals the key
};

// What to do with a tag no rule takes.
enum class IdmFallback : unsigned char {
  kRedEscaped,  // the table's red span, the escaped token, "</span>"
  kRedBoldFont, // <b><font color="#FF0000">escaped token</font></b>
  kEscaped,     // the escaped token
  kDrop,        // nothing
};

// A media link written by an action (never in plain-text mode). The name is
// marker + the value of `attribute` (GetAttribute: the last path component)
// + suffix; a tag without the attribute writes nothing.
enum class IdmMediaKind : unsigned char { kNone, kSound, kImage };
struct IdmMedia {
  IdmMediaKind kind = IdmMediaKind::kNone;
  std::string_view marker{};   // two characters, read back by GetMediaArchive
  std::string_view attribute{};// "file", "src"...
  std::string_view suffix{};   // appended to the name (".mp3"), often empty
  const char* label = nullptr; // sound label (UTF-8); null for the default
  friend bool operator==(const IdmMedia&, const IdmMedia&) = default;
};

struct IdmRenderCall;
using IdmCustomAction = void (*)(IdmRenderCall& call);
// A title's own rule for a text token (one that does not begin with "<").
using IdmTextAction = void (*)(IdmRenderCall& call, std::string_view text);
// Told of each text token the call has just copied: it stands in the
// current output from the mark `from` to the end.
using IdmTextHook = void (*)(IdmRenderCall& call, size_t from);

// Texts of an action that differ by mode; kSameAsNormal uses `text`. It is
// told by its address: the array is one object in every translation unit
// (a string literal need not be).
inline constexpr char kSameAsNormalText[] = "\x01same";
inline constexpr std::string_view kSameAsNormal{kSameAsNormalText, sizeof kSameAsNormalText - 1};

// One action. The steps run in this order: pop a pending text (or flush a
// slot, or write its newest text), switch the buffer, the opening index
// mark, the text, the closing index mark, media, push (or set) a pending
// text, flags, return to the main output, the custom function, then skip to
// the close. Everything left empty does nothing.
struct IdmAction {
  std::string_view text{};
  std::string_view plainText = kSameAsNormal;    // in plain-text mode
  std::string_view markerText = kSameAsNormal;   // in index-marker mode
  IdmMarker markBefore = IdmMarker::kNone;       // index-marker mode only
  IdmMarker markAfter = IdmMarker::kNone;
  bool copyTag = false;          // the tag itself (CopyTag), before `text`
  bool skipToClose = false;      // skip the element: up to "</name>" or `closeText`
  std::string_view closeText{};
  bool closeIsPrefix = false;    // the skip ends at the first token beginning with closeText
  int popPending = -1;           // write and drop the newest text of that slot
  int flushPending = -1;         // write every text of that slot, oldest first, and empty it
  int pushPending = -1;          // remember pendingText in that slot
  std::string_view pendingText{};
  // A slot used as one text rather than a stack: write its newest text and
  // keep it; make pendingText its only text.
  int writePending = -1;
  int setPending = -1;
  uint32_t setFlags = 0;
  uint32_t clearFlags = 0;
  std::string_view switchTo{};   // buffer to make current before the text
  bool returnToMain = false;     // main output current again after the text
  IdmMedia media{};
  IdmCustomAction custom = nullptr;
  friend bool operator==(const IdmAction&, const IdmAction&) = default;
};

struct IdmRule {
  IdmMatch match = IdmMatch::kName;
  std::string_view key{};
  std::string_view contains{};   // the token must hold this text ("" any)
  uint32_t requireFlags = 0;     // all of these set
  uint32_t forbidFlags = 0;      // none of these set
  IdmAction action{};
};

// GetTagName(token, name, false) in one pass over the tag (the renderers'
// hot path): the name up to the first blank (looked for from the third
// byte) or the first ">", with "/" added when a blank stands before a
// closing "/>". The name views the token, or buffer for a self-closing
// tag. False, name empty, for a text token.
bool IdmTagName(std::string_view token, std::string_view& name, std::string& buffer);

// The recent answers of a table for tags of names with several rows, by
// the whole tag token and the flags (what decides the answer): a page
// repeats its paragraph and style tags, whose rows each search the token.
// Direct-mapped; the token views must outlive the cache (one rendering).
class IdmFindCache {
 public:
  struct Entry {
    std::string_view token;
    uint32_t flags = 0;
    const IdmRule* rule = nullptr;
    bool used = false;
  };
  Entry& At(std::string_view token);
  void Clear() { entries_.fill(Entry{}); }

 private:
  std::array<Entry, 64> entries_{};
};

// The red span a kRedEscaped fallback opens with, unless a table names its
// own (titles write it with their own blanks).
inline constexpr std::string_view kIdmRedSpanOpen = "<span style=\"color:#FF0000;\" >";

// A title's rules, looked up by name: exact names through a hash, prefix
// rows in table order; the first match in table order wins.
class IdmRuleTable {
 public:
  IdmRuleTable(std::vector<IdmRule> rules, IdmFallback fallback,
               std::string_view redSpanOpen = kIdmRedSpanOpen);

  // With a cache, the answers for names of several rows are kept there.
  const IdmRule* Find(std::string_view name, std::string_view token, uint32_t flags,
                      IdmFindCache* cache = nullptr) const;
  // True for a row of this table whose action only writes its text (most
  // rows): the call then skips the other steps.
  bool WritesTextOnly(const IdmRule& rule) const {
    return textOnly_[static_cast<size_t>(&rule - rules_.data())] != 0;
  }
  IdmFallback fallback() const { return fallback_; }
  std::string_view redSpanOpen() const { return redSpanOpen_; }
  size_t size() const { return rules_.size(); }

 private:
  // The bytes a text holds, by their low six bits: a row's contains text
  // can stand in a token only when its bits are all among the token's,
  // which most tokens that rows of several texts (the classes of one
  // element) are tried on are not.
  static uint64_t ByteSet(std::string_view text);
  struct TokenBytes {
    std::string_view token;
    uint64_t bits = 0;
    bool known = false;
    uint64_t Bits();
  };
  bool Matches(uint32_t row, std::string_view name, TokenBytes& token, uint32_t flags) const;
  const IdmRule* FindRow(const uint32_t* named, size_t namedCount, std::string_view name,
                         std::string_view token, uint32_t flags) const;
  std::vector<IdmRule> rules_;
  std::vector<uint8_t> textOnly_;
  std::vector<uint64_t> containsBytes_;  // ByteSet of each row's contains text
  // Exact names in an open-addressed table: the probe walks `heads_` (each
  // name's first eight bytes, zero-padded; 0 marks a free slot, as no tag
  // name holds a zero byte), and a slot's entry names a run of
  // `rowsByName_` (the rows of that name in table order). The empty name
  // has its own entry.
  struct Slot {
    std::string_view name;
    uint32_t first = 0;
    uint32_t count = 0;
  };
  const Slot* FindSlot(std::string_view name) const;
  std::vector<uint64_t> heads_;
  std::vector<Slot> slots_;
  Slot emptyName_;
  std::vector<uint32_t> rowsByName_;
  // Prefix rows by the first byte of the tag name they can match (rows
  // whose key does not fix it are in every list), each in table order.
  std::vector<uint32_t> prefixRows_[256];
  // A long list split again by the token's third byte (the name's second),
  // which most keys fix too (titles whose rows are mostly "begins with"
  // tests have dozens of rows of one first letter): for byte b, the rows
  // rows[begin[b]] up to rows[begin[b + 1]], in table order. -1: not split.
  struct SplitRows {
    uint32_t begin[257] = {};
    std::vector<uint32_t> rows;
  };
  int16_t splitIndex_[256];
  std::vector<SplitRows> splits_;
  IdmFallback fallback_;
  std::string_view redSpanOpen_;
};

// Appends a text token as the entry has it (its references stay), except
// a tag cut off at the end of the entry, which is shown escaped, not left
// open in the page.
void AppendIdmText(std::string_view text, IdmRenderOutput& out, std::string& scratch);

// Pending texts: a few stacks a title names by number.
inline constexpr size_t kIdmPendingSlots = 4;

// One rendering: the tokens, the output bound to the caller's page, the
// mode, the flags and pending texts, and what a custom action may read.
struct IdmRenderCall {
  IdmRenderCall(const IdmRuleTable& table, std::string& page, IdmMode mode, std::string_view code);

  // Tokenises the entry and runs every token through the table.
  void Run(std::string_view entryXml);
  // The two halves of Run, for a title that moves the cursor (to where its
  // entry's body begins) before the loop: the tokens, with the cursor on
  // the first; then every token from the cursor's to the end.
  void Tokenize(std::string_view entryXml);
  void RunTokens();
  // Gives the k-th token after the current one (cursor.peek(k)) the text
  // `text`, which the call keeps; the loop then takes it as it stands now.
  // Nothing past the last token.
  void ReplaceToken(size_t k, std::string text);

  // Runs the action of a rule for the current token (custom actions may use
  // it to chain to another row's action).
  void Do(const IdmAction& action);
  // The text of an action in this call's mode.
  std::string_view TextOf(const IdmAction& action) const;
  // The table's fallback for the current token.
  void Fallback();
  // Writes a marker span in index-marker mode.
  void Mark(IdmMarker marker);
  // A media link to the temp file code + name (not in plain-text mode).
  void Media(IdmMediaKind kind, std::string_view name, const char* label = nullptr);
  // MakeMediaRef(code, name), in a MediaRef the call keeps (valid until the
  // next link).
  const MediaRef& MediaRefOf(std::string_view name);
  // A token that a title's own loop copies: a tag as the allow-list keeps
  // it, text as the main loop copies it.
  void CopyToken(std::string_view t);
  // A tag copied from the entry: as the allow-list keeps it (what it drops
  // goes), a tag that the entry's end cuts off as escaped text.
  void CopyTag(std::string_view t);
  // Writes every pending text of a slot, oldest first, and drops them. A
  // slot out of range does nothing.
  void FlushPending(int slot);

  bool flag(uint32_t bits) const { return (flags & bits) == bits; }

  const IdmRuleTable& table;
  IdmRenderOutput out;
  IdmMode mode;
  std::string_view code;
  std::vector<std::string_view> tokens;
  IdmTokenCursor cursor{std::span<const std::string_view>()};
  std::string_view token;     // the tag being handled
  std::string_view name;      // its name
  uint32_t flags = 0;
  std::vector<std::string> pending[kIdmPendingSlots];
  void* state = nullptr;      // the title's own state for custom actions
  // Text tokens go to textAction when it is set, in place of the copy;
  // otherwise they are copied as they are, and afterText is told of each.
  IdmTextAction textAction = nullptr;
  IdmTextHook afterText = nullptr;
  std::string scratch;

 private:
  std::string nameBuffer;
  // Texts of replaced tokens (never moved; a list, as most renderings
  // replace none and an empty deque allocates).
  std::list<std::string> replaced;
  IdmFindCache findCache;
  MediaRef mediaRef;
};
