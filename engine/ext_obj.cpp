/*
 * Implements the external reference element and the process-wide query runner slot. TqdbExtObj
 * packs flags, remote OID and the reference text into its payload and reads them back. The runner
 * is a std::function kept behind a mutex.
 */
#include "engine/ext_obj.h"

#include <mutex>

#include "base/le_bytes.h"
#include "engine/file_format.h"

namespace zlt {

namespace {
// The reference text starts at this offset.
constexpr size_t kFixedSize = 8;  // flags, remote OID

std::mutex& RunnerMutex() {
  static std::mutex mu;
  return mu;
}

ExternalQueryRunner& Runner() {
  static ExternalQueryRunner runner;  // guarded by RunnerMutex()
  return runner;
}
}  // namespace

void SetExternalQueryRunner(ExternalQueryRunner runner) {
  std::lock_guard<std::mutex> lock(RunnerMutex());
  Runner() = std::move(runner);
}

ExternalQueryRunner GetExternalQueryRunner() {
  std::lock_guard<std::mutex> lock(RunnerMutex());
  // A copy is returned, so the caller can run it without holding the lock while another thread
  // replaces it.
  return Runner();
}

void TqdbExtObj::set_reference(std::string_view database_name, std::string_view query) {
  database_name_ = database_name;
  query_ = query;
}

void TqdbExtObj::set_reference_text(std::string_view text) {
  // The split is at the first ':' only. For example, "db:a:b" gives the name "db" and the query
  // "a:b", and "q" gives an empty name with the query "q".
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return set_reference({}, text);
  set_reference(text.substr(0, colon), text.substr(colon + 1));
}

int TqdbExtObj::ElementType() const { return qdbfmt::kTypeExtObj; }

bool TqdbExtObj::CompareWithValue(const d_Object& other) const {
  const TqdbExtObj* o = dynamic_cast<const TqdbExtObj*>(&other);
  return o && o->flags_ == flags_ && o->remote_oid_ == remote_oid_ && o->database_name_ == database_name_ &&
         o->query_ == query_;
}

void TqdbExtObj::AssignTo(d_Object& other) const {
  if (TqdbExtObj* o = dynamic_cast<TqdbExtObj*>(&other)) {
    o->flags_ = flags_;
    o->remote_oid_ = remote_oid_;
    o->database_name_ = database_name_;
    o->query_ = query_;
  }
}

std::unique_ptr<d_Object> TqdbExtObj::NewInstance() const { return std::make_unique<TqdbExtObj>(db_); }

std::string TqdbExtObj::Payload() const {
  std::string out;
  AppendU32(out, uint32_t(flags_));
  AppendU32(out, remote_oid_);
  // The ':' is written even when the name is empty. ":q" then reads back as an empty name and the
  // query "q", which matches what was written.
  out += reference_text();
  out.push_back('\0');
  return out;
}

void TqdbExtObj::SetPayload(std::string_view bytes) {
  // A payload too short for flags and OID resets every field rather than keeping stale ones.
  if (bytes.size() < kFixedSize) return ResetValue();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  flags_ = GetI32(p);
  remote_oid_ = GetU32(p + 4);
  std::string_view text = bytes.substr(kFixedSize);
  text = text.substr(0, text.find('\0'));  // npos keeps an unterminated text whole
  set_reference_text(text);
}

void TqdbExtObj::ResetValue() {
  flags_ = 0;
  remote_oid_ = kNullOid;
  database_name_.clear();
  query_.clear();
}

}  // namespace zlt
