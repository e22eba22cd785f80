/*
 * Hit sets are vectors ordered by dictionary and then item, which lets two of them be combined in
 * one parallel walk. Formula evaluation first reorders the tokens into postfix, then runs them
 * over a stack of set pointers, calling the intersecting or uniting walk for each operator.
 * Sorting with removal of duplicates puts an arbitrary hit vector into the form those walks rely
 * on.
 */
#include "search/formula.h"

#include <algorithm>
#include <memory>

VRLogicalOperationElement::VRLogicalOperationElement(std::vector<VRSearchResultItem>* operand_, char op_)
    : operand(operand_), op(op_), priority(op_ == '&' || op_ == '|' ? 1 : 0) {}

namespace {

// -1, 0, 1 as a comes before, with, or after b in hit order.
int CompareHits(const VRSearchResultItem& a, const VRSearchResultItem& b) {
  if (a.dicId != b.dicId) return a.dicId < b.dicId ? -1 : 1;
  if (a.itemId != b.itemId) return a.itemId < b.itemId ? -1 : 1;
  return 0;
}

}  // namespace

void IntersectHitSets(const std::vector<VRSearchResultItem>& left,
                      const std::vector<VRSearchResultItem>& right,
                      std::vector<VRSearchResultItem>& out) {
  // Both inputs must be sorted, and out must be neither of them, because appending would change
  // the set being walked.
  size_t i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    // The smaller head can't match anything later in the other set, so it is safe to pass over.
    int c = CompareHits(left[i], right[j]);
    if (c < 0) {
      ++i;
    } else if (c > 0) {
      ++j;
    } else {
      out.push_back(left[i]);
      ++i;
      ++j;
    }
  }
}

void UniteHitSets(const std::vector<VRSearchResultItem>& left,
                  const std::vector<VRSearchResultItem>& right,
                  std::vector<VRSearchResultItem>& out) {
  out.reserve(out.size() + left.size() + right.size());
  size_t i = 0, j = 0;
  while (i < left.size() && j < right.size()) {
    int c = CompareHits(left[i], right[j]);
    if (c < 0) {
      out.push_back(left[i++]);
    } else if (c > 0) {
      out.push_back(right[j++]);
    } else {
      out.push_back(left[i++]);
      ++j;
    }
  }
  // At most one side still has hits here, all of them after those already appended.
  out.insert(out.end(), left.begin() + static_cast<std::ptrdiff_t>(i), left.end());
  out.insert(out.end(), right.begin() + static_cast<std::ptrdiff_t>(j), right.end());
}

void SortAndUniqueHits(std::vector<VRSearchResultItem>& hits) {
  // Most hit vectors arrive in order already (one word's entry list).
  bool ordered = true;
  // The strict comparison makes equal neighbours count as unordered, so duplicates also reach the
  // rebuild below.
  for (size_t i = 1; i < hits.size() && ordered; ++i) ordered = CompareHits(hits[i - 1], hits[i]) < 0;
  if (ordered) return;
  // Sort small keys instead of the hits themselves; the position breaks
  // ties, which keeps the sort stable and the first of equal hits first.
  struct Key {
    uint64_t id;
    size_t pos;
  };
  std::vector<Key> keys(hits.size());
  // The dictionary fills the upper half, so 1/7 becomes 0x100000007 and sorts before 2/1,
  // 0x200000001. Widening must come before the shift.
  for (size_t i = 0; i < hits.size(); ++i)
    keys[i] = Key{static_cast<uint64_t>(hits[i].dicId) << 32 | hits[i].itemId, i};
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.id != b.id ? a.id < b.id : a.pos < b.pos; });
  std::vector<VRSearchResultItem> sorted;
  sorted.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // Compares keys, not hits, as the previous hit may already have been moved from.
    if (i > 0 && keys[i].id == keys[i - 1].id) continue;
    sorted.push_back(std::move(hits[keys[i].pos]));
  }
  hits.swap(sorted);
}

bool EvaluateFormula(const std::vector<VRLogicalOperationElement>& formula,
                     std::vector<VRSearchResultItem>& hits) {
  // Postfix order by operator precedence; parentheses only raise the level
  // at which the operators inside them are pushed (nothing checks balance).
  struct Pending {
    const VRLogicalOperationElement* token;
    int priority;
  };
  std::vector<const VRLogicalOperationElement*> postfix;
  std::vector<Pending> operators;
  int level = 0;
  for (const VRLogicalOperationElement& t : formula) {
    if (t.operand) {
      postfix.push_back(&t);
    } else if (t.op == '(') {
      // The step of 10 exceeds the highest priority, 1, so an operator inside parentheses (11)
      // outranks one outside.
      level += 10;
    } else if (t.op == ')') {
      level -= 10;
    } else {
      int effective = level + t.priority;
      // Popping on equality gives left-to-right order: in A|B&C the | is output before & is
      // stored, giving (A|B)&C.
      while (!operators.empty() && operators.back().priority >= effective) {
        postfix.push_back(operators.back().token);
        operators.pop_back();
      }
      operators.push_back({&t, effective});
    }
  }
  for (auto it = operators.rbegin(); it != operators.rend(); ++it) postfix.push_back(it->token);

  // Evaluation over a stack of sets; the sets made here live until the end.
  std::vector<const std::vector<VRSearchResultItem>*> stack;
  // Held by pointer so that addresses on the stack stay valid when this vector grows.
  std::vector<std::unique_ptr<std::vector<VRSearchResultItem>>> made;
  bool ok = true;
  for (const VRLogicalOperationElement* t : postfix) {
    if (t->operand) {
      stack.push_back(t->operand);
      continue;
    }
    // Stops before popping, so for "A&" the set A stays on the stack and is still delivered with a
    // false result.
    if (stack.size() < 2) {
      ok = false;
      break;
    }
    // The right operand is on top; swapping the two would change whose hit is kept for an entry in
    // both.
    const auto* right = stack.back();
    stack.pop_back();
    const auto* left = stack.back();
    stack.pop_back();
    if (t->op != '&' && t->op != '|') {
      ok = false;
      break;
    }
    auto result = std::make_unique<std::vector<VRSearchResultItem>>();
    if (t->op == '&') {
      IntersectHitSets(*left, *right, *result);
    } else {
      UniteHitSets(*left, *right, *result);
    }
    stack.push_back(result.get());
    made.push_back(std::move(result));
  }
  if (stack.size() != 1) return false;
  // hits may itself be an operand, so it is written only after all sets were read. The set is
  // copied because it may belong to the caller.
  if (stack.front() != &hits) hits = *stack.front();
  return ok;
}
