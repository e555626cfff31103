/*
 * Holds the process-wide message hook and its stderr default. Readers and writers swap the pointer
 * atomically.
 */
#include "engine/engine_hook.h"

#include <atomic>
#include <cstdio>

namespace zlt {

void EngineHook::ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

namespace {
EngineHook g_default_hook;
std::atomic<EngineHook*> g_hook{&g_default_hook};
}  // namespace

EngineHook& GetEngineHook() { return *g_hook.load(); }

// A null argument reinstalls the static default, so GetEngineHook never dereferences null.
void SetEngineHook(EngineHook* hook) { g_hook.store(hook ? hook : &g_default_hook); }

}  // namespace zlt
