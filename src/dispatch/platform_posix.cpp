// ELF platform layer: how a refused load is shown, caption and text on
// standard error, and the process id the binding lock records. The load
// notification itself is not here: it is the constructor beside the exports
// (exports.cpp), which ends the process after a refused load, since an ELF
// object cannot decline to be loaded.
#if !defined(_WIN32)

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "dispatch/dispatch.h"
#include "dispatch/platform.h"

namespace tzm {

void PresentLoadFailure(const char* text, const char* caption) {
  fprintf(stderr, "%s:%s\n", caption, text);
  fflush(stderr);
}

void YieldWhileBinding() { sched_yield(); }

int32_t BindingOwner() { return static_cast<int32_t>(getpid()); }

}  // namespace tzm

#endif
