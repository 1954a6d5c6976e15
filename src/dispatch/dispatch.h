// Processor classification and the binding of implementations to the exports:
// the dispatch table (dispatch_table.cpp), the classification (classify.cpp),
// the waterfall and binding (bind.cpp, attach.cpp). What tests and tools ask
// of it is in inspect.h.
#ifndef TZM_DISPATCH_DISPATCH_H
#define TZM_DISPATCH_DISPATCH_H

#include <stdint.h>

#include "dispatch/types.h"

namespace tzm {

// Any code address; slots and table entries hold one, cast back to the export's type.
using AnyFn = void (*)();

// One export: the address of its slot and one implementation per CpuClass
// (null: that class has no implementation of the export).
struct DispatchRecord {
  AnyFn* slot;
  AnyFn impl[kCpuClassCount];
};

// The four export slots, written only by BindClass. Each starts at its
// export's resolver, so that even a call made before the load notification
// (from a host's static initialiser) finds the exports bound. Slots are read
// and written with relaxed atomic accesses: a first call on one thread may
// meet the binding on another.
extern AnyFn g_slotDctInv;
extern AnyFn g_slotDctFwd;
extern AnyFn g_slotResize;
extern AnyFn g_slotYuv420ToRgb;

// The slot's current implementation.
static inline AnyFn LoadSlot(const AnyFn* slot) { return __atomic_load_n(slot, __ATOMIC_RELAXED); }

// The resolvers, one per export with its exact signature and calling
// convention: each binds every export (LibraryAttachOnce; a refused binding
// ends the process, as a refused load does) and then calls on into the
// implementation now in its slot.
Status TZM_CALL ResolveDctInv(int16_t* block);
Status TZM_CALL ResolveDctFwd(int16_t* block);
Status TZM_CALL ResolveResize(const uint8_t* src, ImageSize srcSize, int32_t srcStep,
                              ImageRect srcRoi, uint8_t* dst, int32_t dstStep,
                              ImageSize dstRoiSize, double xFactor, double yFactor,
                              int32_t interpolation);
Status TZM_CALL ResolveYuv420ToRgb(const uint8_t* const* planes, uint8_t* dst, ImageSize size);

extern const DispatchRecord kDispatchTable[];
extern const int32_t kDispatchRecordCount;

// Rows by CpuClass: the classes to try, best first, ended by 4.
constexpr int32_t kWaterfallEnd = 4;
extern const int32_t kWaterfallTable[kCpuClassCount][5];

// Feature bits of CPUID leaf 1 used by the classification.
struct ProcessorInfo {
  int32_t family;     // EAX bits 8..11, extended family not consulted
  bool hasMmx;        // EDX bit 23
  bool hasSse;        // EDX bit 25
  bool hasSse2;       // EDX bit 26
  bool multiLogical;  // EDX bit 28 and a logical count (EBX bits 16..23) above 1
};

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};

// The processor as the classification and the choice of schedules see it;
// tests supply their own. `cpuid` reads sub-leaf 0 of a leaf; `xgetbv` reads
// an extended control register and is called only when CPUID leaf 1 reports
// that the operating system enabled XSAVE (null: no register state enabled).
struct CpuProbe {
  int32_t (*hasCpuid)();
  CpuidRegs (*cpuid)(uint32_t leaf);
  uint64_t (*xgetbv)(uint32_t index);
};

// Shows the load-time failure (text, caption); the platform layer provides one.
using FailurePresenter = void (*)(const char* text, const char* caption);

extern const char kLoadFailureText[];
extern const char kLoadFailureCaption[];

// The probe of the real processor.
const CpuProbe& NativeCpuProbe();

int32_t HasCpuid();
int32_t IsExpectedVendor();
ProcessorInfo ReadProcessorInfo(const CpuidRegs& leaf1);
CpuType ClassifyProcessor();
CpuClass CpuTypeToClass(CpuType type);

int32_t IsExpectedVendorWith(const CpuProbe& probe);

// "generic", "mmx", "sse", "sse2"; "none" for any other value.
const char* CpuClassName(int32_t cpuClass);
CpuType ClassifyProcessorWith(const CpuProbe& probe);

// Writes every slot from column `cpuClass`; 1 on success, 0 at the first null entry.
int32_t BindClass(CpuClass cpuClass);
int32_t BindClassWith(const DispatchRecord* table, int32_t count, CpuClass cpuClass);

// Classifies, walks the waterfall and binds; on failure presents the message. 1 or 0.
int32_t LibraryAttach();

// LibraryAttach once per process, whichever comes first: the load
// notification or a resolver, on any thread. Later calls return the first
// one's result; a call that meets the binding in progress on another thread
// waits for it.
int32_t LibraryAttachOnce();

// Forgets that LibraryAttachOnce ran, so that the next call runs it again
// (UnbindExports, for tests of the first call).
void ForgetBinding();
int32_t LibraryAttachWith(const DispatchRecord* table, int32_t count, int32_t cpuClass,
                          FailurePresenter present);

// The class the waterfall of row `cpuClass` reaches without writing any slot
// (the class LibraryAttach binds), or -1 when no class of the row is complete.
int32_t WaterfallClass(const DispatchRecord* table, int32_t count, int32_t cpuClass);

}  // namespace tzm

#endif  // TZM_DISPATCH_DISPATCH_H
