// A small pool of threads for the searches that read a whole word list or
// check many candidates. The work is split by the caller: RunOnAll hands
// the same task to every worker and to the calling thread, and each takes
// its pieces from a shared counter until none is left.
#pragma once

#include <functional>

class SearchPool {
 public:
  // The process's pool: one thread per usable core, at most eight in all
  // (the calling thread counts as one), started on first use.
  static SearchPool& Shared();

  explicit SearchPool(unsigned participants);
  ~SearchPool();
  SearchPool(const SearchPool&) = delete;
  SearchPool& operator=(const SearchPool&) = delete;

  // Calls task(k) once for each participant k (0 is the calling thread)
  // and returns when every call has returned. One run at a time.
  void RunOnAll(const std::function<void(unsigned participant)>& task);
  unsigned participants() const { return participants_; }

 private:
  struct State;
  unsigned participants_;
  State* state_;
};
