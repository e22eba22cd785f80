// Where a title renderer writes: the caller's page string from the point the
// call started (nothing before it is ever read or changed), and named
// buffers (side panels, a discard buffer) that the renderer switches the
// current output to and appends to the page at the end.
//
// Every edit works on the current output only, and on the main output only
// within this call's part: append, ends-with, remove a suffix, insert before
// the last character, cut back to a mark, replace a range. Each output also keeps the
// balance of the element pairs that renderers open and close by counting
// (<dl>, <dt>, <dd>, <ul>), updated from the bytes each edit adds or
// removes, never by scanning the output again; Balance() equals
// CheckElementBalance over the output's part, and LastTag() finds the last
// such tag the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class IdmElement : unsigned char { kDl, kDt, kDd, kUl };
inline constexpr size_t kIdmElementCount = 4;

class IdmRenderOutput {
 public:
  using BufferId = int;
  static constexpr BufferId kMain = 0;
  static constexpr BufferId kNone = -1;

  // Bound to `page` from its current end.
  explicit IdmRenderOutput(std::string& page);
  ~IdmRenderOutput();
  IdmRenderOutput(const IdmRenderOutput&) = delete;
  IdmRenderOutput& operator=(const IdmRenderOutput&) = delete;

  // The buffer of that name, made empty on first use. "" is the main output.
  BufferId Buffer(std::string_view name);
  // The buffer of that name when it was made in this call, else kNone.
  BufferId Find(std::string_view name) const;
  void SwitchTo(BufferId id);
  void SwitchToMain() { SwitchTo(kMain); }
  BufferId current() const { return current_; }
  bool IsCurrent(BufferId id) const { return current_ == id; }
  // The part of an output this call wrote.
  std::string_view Text(BufferId id) const;
  std::string_view CurrentText() const { return Text(current_); }

  void Append(std::string_view text);
  void Append(char c) { Append(std::string_view(&c, 1)); }
  bool EndsWith(std::string_view text) const;
  // Removes text from the end when the output ends with it.
  bool RemoveSuffix(std::string_view text);
  // Puts text before the output's last character; false (nothing written)
  // when the output is empty.
  bool InsertBeforeLast(std::string_view text);
  // The current output's length, for CutBack.
  size_t Mark() const { return CurrentText().size(); }
  // Drops what the current output holds beyond a mark.
  void CutBack(size_t mark);
  // Replaces `length` bytes of the current output from offset `at` (both
  // within this call's part) with text. False, nothing changed, when the
  // range does not lie in the part. The counts read only the bytes removed
  // and added (and the few around them that a tag may span).
  bool Replace(size_t at, size_t length, std::string_view text);

  // CheckElementBalance(Text(current), open, close) for the element's pair.
  // The counts follow the edits: only bytes written since the last call are
  // read, and a cut reads only what it removes.
  int Balance(IdmElement element);
  // The mark of the last open tag of the element without attributes
  // ("<dl>"), or of its last close tag ("</dl>"), in the current output;
  // none when it holds none. Kept up by the edits as the balance is.
  std::optional<size_t> LastTag(IdmElement element, bool closing);

  // Appends the buffers' texts to the main output, in this order, and
  // empties them.
  void AppendBuffersToMain(std::initializer_list<BufferId> order);
  // The same by name; a name no edit of this call made is skipped.
  void AppendNamedBuffersToMain(std::span<const std::string_view> order);

 private:
  struct Target;
  Target& target(BufferId id) const { return *targets_[static_cast<size_t>(id)]; }
  std::vector<std::unique_ptr<Target>> targets_;  // [kMain]: the page
  BufferId current_ = kMain;
};
