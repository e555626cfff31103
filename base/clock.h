#pragma once
// The one source of "now" for the whole system. Everything that needs the
// current time asks Now(), so tests can pin it.

#include <atomic>
#include <functional>
#include <memory>

#include "base/datetime.h"

namespace zlt {

// Local wall-clock time, to the millisecond, unless a test has overridden it.
TDateTime Now();

// Replaces the time source for the whole process until reset; an empty
// function means the real clock. Safe while other threads call Now(). The
// source is called outside the lock, so it must itself be safe to call from
// several threads at once if several threads ask for the time.
void SetNowForTesting(std::function<TDateTime()> source);
void ResetNowForTesting();

// Pins Now() to a fixed value for its lifetime, then restores whatever
// source was in place before (so scopes nest).
class ScopedFixedNow {
 public:
  explicit ScopedFixedNow(TDateTime t);
  ~ScopedFixedNow();
  ScopedFixedNow(const ScopedFixedNow&) = delete;
  ScopedFixedNow& operator=(const ScopedFixedNow&) = delete;

  // Moves the pinned time, e.g. to step a test past midnight.
  void Set(TDateTime t);

 private:
  std::shared_ptr<std::atomic<TDateTime>> value_;
  std::function<TDateTime()> previous_;
};

}  // namespace zlt
