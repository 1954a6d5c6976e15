// The thin platform layer: how the load-time notification arrives and how a
// refused load is shown.
#ifndef TZM_DISPATCH_PLATFORM_H
#define TZM_DISPATCH_PLATFORM_H

#include <stdint.h>

namespace tzm {

// Shows the load-time failure: the error beep and a modal box on Windows,
// caption and text on standard error elsewhere.
void PresentLoadFailure(const char* text, const char* caption);

// Gives up the processor for a moment: a thread waiting for the binding that
// another thread is carrying out.
void YieldWhileBinding();

// A nonzero id of the calling process that no process it forks shares: the
// process id where processes fork, 1 on Windows, where they do not.
int32_t BindingOwner();

}  // namespace tzm

#endif  // TZM_DISPATCH_PLATFORM_H
