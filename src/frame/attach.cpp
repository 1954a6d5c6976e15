// LibraryAttach for the real processor and the real dispatch table, and the
// once-per-process binding that the load notification and the resolvers share.
#include "frame/dispatch.h"
#include "frame/platform.h"

namespace tzm {

namespace {

enum BindState : int32_t {
  kBindUnbound = 0,  // as mapped
  kBindRunning = 1,  // one thread is in LibraryAttach
  kBindDone = 2,     // bound
  kBindRefused = 3,  // no class could be bound
};

// Constant-initialised: zero before any code of the library runs.
int32_t g_bindState = kBindUnbound;

}  // namespace

int32_t LibraryAttach() {
  const CpuClass cpuClass = CpuTypeToClass(ClassifyProcessor());
  return LibraryAttachWith(kDispatchTable, kDispatchRecordCount, cpuClass, PresentLoadFailure);
}

int32_t LibraryAttachOnce() {
  int32_t state = __atomic_load_n(&g_bindState, __ATOMIC_ACQUIRE);
  if (state == kBindUnbound) {
    if (__atomic_compare_exchange_n(&g_bindState, &state, kBindRunning, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
      const int32_t bound = LibraryAttach();
      __atomic_store_n(&g_bindState, bound != 0 ? kBindDone : kBindRefused, __ATOMIC_RELEASE);
      return bound;
    }
    // Another thread got there first; `state` now holds what it set.
  }
  // The binding takes microseconds, unless its failure message is on screen.
  while (state == kBindRunning) {
    YieldWhileBinding();
    state = __atomic_load_n(&g_bindState, __ATOMIC_ACQUIRE);
  }
  return state == kBindDone ? 1 : 0;
}

void ForgetBinding() { __atomic_store_n(&g_bindState, kBindUnbound, __ATOMIC_RELEASE); }

}  // namespace tzm
