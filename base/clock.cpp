/*
 * Supplies the current local time, from the system clock or from a source that tests install.
 * Now() copies the source's shared_ptr under the mutex and calls it after releasing the lock, so a
 * replacement running at the same moment cannot destroy a source in mid-call. Every setter goes
 * through ExchangeSource, which returns the previous source; ScopedFixedNow puts that source back
 * in its destructor, so nested scopes must end in reverse order.
 */
#include "base/clock.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <utility>

namespace zlt {
namespace {

std::mutex g_mutex;
// Shared so that Now() can run a source without holding the lock while
// another thread replaces it.
std::shared_ptr<const std::function<TDateTime()>> g_source;

std::function<TDateTime()> ExchangeSource(std::function<TDateTime()> source) {
  auto next = source ? std::make_shared<const std::function<TDateTime()>>(std::move(source))
                     : nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::function<TDateTime()> previous = g_source ? *g_source : nullptr;
  g_source = std::move(next);
  return previous;
}

TDateTime SystemNow() {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const auto ms = duration_cast<milliseconds>(since).count();
  // Keeps msec non-negative before the epoch: -1500 ms gives secs -1 and msec -500, adjusted to
  // secs -2 and msec 500.
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  int msec = static_cast<int>(ms % 1000);
  if (msec < 0) {
    msec += 1000;
    --secs;
  }
  std::tm tm{};
  TDateTime now = 0;
  // A leap second (tm_sec == 60) reads as the last second of the minute.
  if (localtime_r(&secs, &tm) == nullptr ||
      !TryEncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec > 59 ? 59 : tm.tm_sec, msec, now))
    return FromUnixSeconds(secs);
  return now;
}

}  // namespace

TDateTime Now() {
  std::shared_ptr<const std::function<TDateTime()>> source;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    source = g_source;
  }
  return source ? (*source)() : SystemNow();
}

void SetNowForTesting(std::function<TDateTime()> source) { ExchangeSource(std::move(source)); }

void ResetNowForTesting() { ExchangeSource(nullptr); }

ScopedFixedNow::ScopedFixedNow(TDateTime t)
    : value_(std::make_shared<std::atomic<TDateTime>>(t)) {
  previous_ = ExchangeSource([value = value_] { return value->load(); });
}

ScopedFixedNow::~ScopedFixedNow() { ExchangeSource(std::move(previous_)); }

void ScopedFixedNow::Set(TDateTime t) { value_->store(t); }

}  // namespace zlt
