// Windows platform layer: DllMain delivers the process-attach notification;
// a refused load beeps, shows the message box and fails the load.
#if defined(_WIN32)

#include <windows.h>

#include "dispatch/dispatch.h"
#include "dispatch/platform.h"

namespace tzm {

void PresentLoadFailure(const char* text, const char* caption) {
  MessageBeep(MB_ICONERROR);
  MessageBoxA(nullptr, text, caption, MB_ICONERROR);
}

void YieldWhileBinding() { Sleep(0); }

int32_t BindingOwner() { return 1; }

}  // namespace tzm

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) return tzm::LibraryAttachOnce() != 0 ? TRUE : FALSE;
  return TRUE;
}

#endif
