// ELF platform layer: how a refused load is shown, caption and text on
// standard error. The load notification itself is not here: it is the
// constructor beside the exports (exports.cpp), which ends the process after
// a refused load, since an ELF object cannot decline to be loaded.
#if !defined(_WIN32)

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>

#include "frame/dispatch.h"
#include "frame/platform.h"

namespace tzm {

void PresentLoadFailure(const char* text, const char* caption) {
  fprintf(stderr, "%s:%s\n", caption, text);
  fflush(stderr);
}

void YieldWhileBinding() { sched_yield(); }

}  // namespace tzm

#endif
