/*
 * Keeps a per-thread flag that is false on every thread until markSuccessionThread sets it.
 */
#include "platform/core/thread_role.h"

namespace core {

namespace {
thread_local bool tSuccession = false;
}  // namespace

void markSuccessionThread() { tSuccession = true; }

bool successionThread() { return tSuccession; }

}  // namespace core
