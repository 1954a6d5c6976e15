// The load notification of the static library on Windows. In the DLL the
// loader's process-attach notification binds the exports (DllMain); a program
// that links the static library has no such notification, so this object,
// linked only into the static library, binds them before main runs (or finds
// them bound by a resolver, when a host initialiser called an export first).
#if defined(_WIN32)

#include <stdlib.h>

#include "dispatch/dispatch.h"

// Referenced by the link options of the static library so that the linker
// always takes this object from the archive.
extern "C" const int TzmStaticLibraryAttach = 1;

__attribute__((constructor)) static void TzmStaticLibraryLoad() {
  if (tzm::LibraryAttachOnce() == 0) abort();
}

#endif
