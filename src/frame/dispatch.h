// Forwarding header: the dispatch layer lives in src/dispatch/. Kept so that
// programs that include this path keep building.
#include "../dispatch/dispatch.h"
