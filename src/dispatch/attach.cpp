// LibraryAttach for the real processor and the real dispatch table, and the
// once-per-process binding that the load notification and the resolvers share.
#include "dispatch/dispatch.h"
#include "dispatch/platform.h"
#include "dispatch/schedule.h"

namespace tzm {

namespace {

enum BindState : int32_t {
  kBindUnbound = 0,  // as mapped
  kBindDone = 1,     // bound
  kBindRefused = 2,  // no class could be bound
};

// Constant-initialised: zero before any code of the library runs. The state
// is written only while the lock is held; the lock is an exchange (xchg,
// which every x86 processor has), so the binding needs no compare-and-swap.
int32_t g_bindState = kBindUnbound;

// The lock word: 0 when free, otherwise the id of the process (BindingOwner)
// one of whose threads holds it. A process forked while a thread of its
// parent held the lock inherits the word with the parent's id, and no thread
// of the child will ever release it; an exchange that finds another
// process's id there has taken the lock over. One that finds its own
// process's id has only written back what was there.
int32_t g_bindLock = 0;

void TakeBindingLock() {
  const int32_t self = BindingOwner();
  while (__atomic_exchange_n(&g_bindLock, self, __ATOMIC_ACQUIRE) == self) YieldWhileBinding();
}

void ReleaseBindingLock() { __atomic_store_n(&g_bindLock, 0, __ATOMIC_RELEASE); }

}  // namespace

int32_t LibraryAttach() {
  // Every class's entries get their best schedule first, so that whichever
  // class the waterfall binds (or a test calls) runs it.
  const uint32_t features = ProcessorFeatures();
  for (int32_t c = 0; c < kCpuClassCount; ++c) BindSchedules(static_cast<CpuClass>(c), features);
  const CpuClass cpuClass = CpuTypeToClass(ClassifyProcessor());
  return LibraryAttachWith(kDispatchTable, kDispatchRecordCount, cpuClass, PresentLoadFailure);
}

int32_t LibraryAttachOnce() {
  int32_t state = __atomic_load_n(&g_bindState, __ATOMIC_ACQUIRE);
  if (state == kBindUnbound) {
    // The first thread to take the lock binds; any other waits for it (the
    // binding takes microseconds, unless its failure message is on screen)
    // and then finds the result. A binding that a fork interrupted in the
    // parent is done again in full by the child.
    TakeBindingLock();
    state = __atomic_load_n(&g_bindState, __ATOMIC_RELAXED);
    if (state == kBindUnbound) {
      state = LibraryAttach() != 0 ? kBindDone : kBindRefused;
      __atomic_store_n(&g_bindState, state, __ATOMIC_RELEASE);
    }
    ReleaseBindingLock();
  }
  return state == kBindDone ? 1 : 0;
}

void ForgetBinding() { __atomic_store_n(&g_bindState, kBindUnbound, __ATOMIC_RELEASE); }

}  // namespace tzm
