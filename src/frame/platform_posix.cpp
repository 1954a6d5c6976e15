// ELF platform layer: a constructor delivers the load notification; a refused
// load prints the failure and ends the process, since an ELF object cannot
// decline to be loaded.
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
