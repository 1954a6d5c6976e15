// Processor classification, the waterfall and the load-time binding.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

// Through the old paths on purpose: host programs include these two.
#include "frame/dispatch.h"
#include "frame/types.h"
#include "dispatch/inspect.h"
#include "test_support.h"

namespace {

using tzm::CpuidRegs;
using tzm::CpuProbe;

// A processor described by register values.
struct FakeCpu {
  bool hasCpuid;
  // Not copied: FakeCpuid reads twelve characters through this pointer, so the string must be at
  // least that long and outlive the probing call.
  const char* vendor;
  // Handed back unchanged as the EAX, EBX and EDX of leaf 1.
  uint32_t eax1, ebx1, edx1;
};
// The probe callbacks take no context argument, so the processor they describe is passed through
// this global. Set it before calling a function that takes kFakeProbe.
FakeCpu g_cpu;

int32_t FakeHasCpuid() { return g_cpu.hasCpuid ? 1 : 0; }

// Answers leaves 0 and 1 from g_cpu. Other leaves, and the ECX of leaf 1, read as zero.
CpuidRegs FakeCpuid(uint32_t leaf) {
  CpuidRegs r = {0, 0, 0, 0};
  if (leaf == 0) {
    // Four characters a register, the first in the low byte, on any byte order.
    auto word = [](const char* c) {
      uint32_t w = 0;
      // Going from the last character to the first leaves c[0] in the low byte: "Genu" becomes
      // 0x756E6547. The cast to unsigned char keeps a character above 0x7F from sign-extending
      // over the other bytes.
      for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(c[i]);
      return w;
    };
    r.ebx = word(g_cpu.vendor);
    // CPUID spreads the vendor over EBX, EDX, ECX in that order, so characters 4 to 7 belong in
    // EDX and 8 to 11 in ECX.
    r.edx = word(g_cpu.vendor + 4);
    r.ecx = word(g_cpu.vendor + 8);
    // Leaf 0 reports the highest leaf in EAX, here 1, the last one this fake fills in.
    r.eax = 1;
  } else if (leaf == 1) {
    r.eax = g_cpu.eax1;
    r.ebx = g_cpu.ebx1;
    r.edx = g_cpu.edx1;
  }
  return r;
}

// The XGETBV member is left out of the initialiser and is therefore null.
const CpuProbe kFakeProbe = {FakeHasCpuid, FakeCpuid};

// Feature bits of leaf 1 EDX. kHtt says that the logical processor count in EBX bits 16 to 23 is
// meaningful.
constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26, kHtt = 1u << 28;
// The family field is bits 8 to 11 of leaf 1 EAX, so Family(6) is 0x600 and Family(15) fills the
// field.
uint32_t Family(uint32_t f) { return f << 8; }

std::string Vendor() { return TZM_TEST_VENDOR; }

struct ClassifyCase {
  const char* name;
  bool hasCpuid;
  // Picks between the accepted vendor string and a different one of the same length.
  bool rightVendor;
  uint32_t eax1, ebx1, edx1;
  tzm::CpuType type;
  tzm::CpuClass cpuClass;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassifyCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

// Rows differ by little, so that a failure points at one rule. With kHtt, a count of 2u << 16
// gives the multi-logical type and 1u << 16 does not; without kHtt even 255u << 16 is ignored. MMX
// raises family 6 to the MMX class but leaves family 5 generic.
const ClassifyCase kClassifyCases[] = {
    {"no_cpuid", false, true, Family(6), 0, kMmx | kSse | kSse2, tzm::CpuTypeOther, tzm::CpuClassGeneric},
    {"other_vendor", true, false, Family(6), 0, kMmx | kSse | kSse2, tzm::CpuTypeOther, tzm::CpuClassGeneric},
    {"family4", true, true, Family(4), 0, kMmx, tzm::CpuTypeOther, tzm::CpuClassGeneric},
    {"family5", true, true, Family(5), 0, 0, tzm::CpuTypeFamily5, tzm::CpuClassGeneric},
    {"family5_mmx", true, true, Family(5), 0, kMmx, tzm::CpuTypeFamily5Mmx, tzm::CpuClassGeneric},
    {"family6_plain", true, true, Family(6), 0, 0, tzm::CpuTypeFamily6, tzm::CpuClassGeneric},
    {"family6_mmx", true, true, Family(6), 0, kMmx, tzm::CpuTypeFamily6Mmx, tzm::CpuClassMmx},
    {"family6_sse", true, true, Family(6), 0, kMmx | kSse, tzm::CpuTypeFamily6Sse, tzm::CpuClassSse},
    {"family6_sse2", true, true, Family(6), 0, kMmx | kSse | kSse2, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    {"family6_sse2_only", true, true, Family(6), 0, kSse2, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    {"family7", true, true, Family(7), 0, kMmx | kSse | kSse2, tzm::CpuTypeFamily7, tzm::CpuClassGeneric},
    {"family15_no_sse2", true, true, Family(15), 0, kMmx | kSse, tzm::CpuTypeOther, tzm::CpuClassGeneric},
    {"family15_sse2", true, true, Family(15), 0, kMmx | kSse | kSse2, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    {"family15_sse2_htt_one", true, true, Family(15), 1u << 16, kSse2 | kHtt, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    {"family15_sse2_htt_two", true, true, Family(15), 2u << 16, kSse2 | kHtt, tzm::CpuTypeSse2MultiLogical, tzm::CpuClassSse2},
    {"family15_count_without_htt", true, true, Family(15), 255u << 16, kSse2, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    // The extended family field (bits 20..27) is not consulted.
    {"extended_family_ignored", true, true, Family(15) | (0x8u << 20), 0, kSse2, tzm::CpuTypeSse2, tzm::CpuClassSse2},
    {"family6_model_bits", true, true, Family(6) | 0xF0u | 0xFu, 0, kMmx, tzm::CpuTypeFamily6Mmx, tzm::CpuClassMmx},
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyTest, TypeAndClass) {
  const ClassifyCase& c = GetParam();
  // Static because g_cpu keeps the c_str() pointer after the test body returns; a temporary from
  // Vendor() would leave it dangling.
  static const std::string right = Vendor();
  // Exactly twelve characters, the number FakeCpuid reads.
  static const std::string wrong = "GenuineOther";
  g_cpu = {c.hasCpuid, c.rightVendor ? right.c_str() : wrong.c_str(), c.eax1, c.ebx1, c.edx1};
  const tzm::CpuType type = tzm::ClassifyProcessorWith(kFakeProbe);
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(tzm::CpuTypeToClass(type), c.cpuClass);
}

INSTANTIATE_TEST_SUITE_P(Table, ClassifyTest, ::testing::ValuesIn(kClassifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CpuTypeToClass, UnlistedCodesAreGeneric) {
  // The codes share one test, so the streamed code tells which of them failed.
  for (int32_t code : {-1, 0, 1, 2, 3, 8, 15, 16, 17, 1000}) {
    EXPECT_EQ(tzm::CpuTypeToClass(static_cast<tzm::CpuType>(code)), tzm::CpuClassGeneric) << code;
  }
}

TEST(Vendor, ComparesAllTwelveCharacters) {
  std::string v = Vendor();
  for (size_t i = 0; i < 12; ++i) {
    std::string changed = v;
    // Flipping one bit guarantees a different character. For a letter it changes just the case
    // ('G' 0x47 becomes 'g' 0x67), so a comparison that ignored case would be caught too.
    changed[i] = static_cast<char>(changed[i] ^ 0x20);
    g_cpu = {true, changed.c_str(), Family(6), 0, kSse2};
    EXPECT_EQ(tzm::IsExpectedVendorWith(kFakeProbe), 0) << i;
  }
  // The unchanged vendor must pass with the same registers, which shows that the rejections above
  // came from the altered character.
  g_cpu = {true, v.c_str(), Family(6), 0, kSse2};
  EXPECT_EQ(tzm::IsExpectedVendorWith(kFakeProbe), 1);
}

// Every x86 build machine has CPUID; other processors are never probed.
TEST(NativeProcessor, HasCpuidOnX86Only) { EXPECT_EQ(tzm::HasCpuid(), TZM_ARCH_X86 ? 1 : 0); }

#if !TZM_ARCH_X86
// Off x86 only the generic class is built: the vector columns are null and
// loading binds the generic class.
TEST(NativeProcessor, OtherArchitecturesBindTheGenericClass) {
  EXPECT_EQ(tzm::ClassifyProcessor(), tzm::CpuTypeOther);
  for (int32_t r = 0; r < tzm::kDispatchRecordCount; ++r) {
    EXPECT_NE(tzm::kDispatchTable[r].impl[tzm::CpuClassGeneric], nullptr) << "record " << r;
    for (int32_t cls = tzm::CpuClassMmx; cls <= tzm::CpuClassSse2; ++cls)
      EXPECT_EQ(tzm::kDispatchTable[r].impl[cls], nullptr) << "record " << r << " class " << cls;
  }
  EXPECT_EQ(tzm::LoadTimeClass(), tzm::CpuClassGeneric);
  for (int32_t cls = tzm::CpuClassMmx; cls <= tzm::CpuClassSse2; ++cls)
    EXPECT_FALSE(tzm::ProcessorHasClass(static_cast<tzm::CpuClass>(cls)));
}
#endif

// --- binding ---------------------------------------------------------------

tzm::AnyFn g_slots[3];
// The four bodies are empty because the tests compare addresses and do not call through the slots.
void ImplA() {}
void ImplB() {}
void ImplC() {}
void ImplD() {}
// One per class column, in the order generic, MMX, SSE, SSE2, so the value in a slot tells which
// class was bound.
tzm::AnyFn A = ImplA, B = ImplB, C = ImplC, D = ImplD;

std::string g_text, g_caption;
int g_presented = 0;
// Takes the place of the message presenter. It copies both strings, and the count separates no
// message from one or several.
void Recorder(const char* text, const char* caption) {
  g_text = text;
  g_caption = caption;
  ++g_presented;
}

class BindTest : public ::testing::Test {
 protected:
  // The slots and the recorder are globals shared between tests. Starting from null also lets a
  // test tell a slot that was never written from one that was.
  void SetUp() override {
    for (auto& s : g_slots) s = nullptr;
    g_text.clear();
    g_caption.clear();
    g_presented = 0;
  }
};

TEST_F(BindTest, CompleteTableBindsBestClass) {
  const tzm::DispatchRecord table[] = {{&g_slots[0], {A, B, C, D}}, {&g_slots[1], {A, B, C, D}}};
  EXPECT_EQ(tzm::LibraryAttachWith(table, 2, tzm::CpuClassSse2, Recorder), 1);
  EXPECT_EQ(g_slots[0], D);
  EXPECT_EQ(g_slots[1], D);
  EXPECT_EQ(g_presented, 0);
}

TEST_F(BindTest, OneNullSse2EntryStepsTheWholeRowDown) {
  const tzm::DispatchRecord table[] = {{&g_slots[0], {A, B, C, D}},
                                       {&g_slots[1], {A, B, C, nullptr}},
                                       {&g_slots[2], {A, B, C, D}}};
  EXPECT_EQ(tzm::LibraryAttachWith(table, 3, tzm::CpuClassSse2, Recorder), 1);
  // Record 0 has an SSE2 entry of its own, yet it must end with C: the exports are bound to one
  // class together, so the gap in record 1 lowers its neighbours as well.
  EXPECT_EQ(g_slots[0], C);
  EXPECT_EQ(g_slots[1], C);
  EXPECT_EQ(g_slots[2], C);
  EXPECT_EQ(tzm::WaterfallClass(table, 3, tzm::CpuClassSse2), tzm::CpuClassSse);
}

TEST_F(BindTest, PartialBindLeavesEarlierSlotsWritten) {
  const tzm::DispatchRecord table[] = {{&g_slots[0], {A, B, C, D}},
                                       {&g_slots[1], {A, B, C, nullptr}}};
  // Records are bound in order: slot 0 receives D before the null entry of record 1 stops the
  // bind, and slot 1 keeps the null from SetUp. After a return of 0 the slots can therefore be
  // mixed.
  EXPECT_EQ(tzm::BindClassWith(table, 2, tzm::CpuClassSse2), 0);
  EXPECT_EQ(g_slots[0], D);
  EXPECT_EQ(g_slots[1], nullptr);
  // A later bind that succeeds overwrites what the failed one left behind.
  EXPECT_EQ(tzm::BindClassWith(table, 2, tzm::CpuClassMmx), 1);
  EXPECT_EQ(g_slots[0], B);
  EXPECT_EQ(g_slots[1], B);
}

TEST_F(BindTest, MmxRowNeverTriesSse) {
  // The MMX entry is missing while SSE and SSE2 are present. From MMX the search may only go down,
  // so A is bound and not C, which would need more than the requested class.
  const tzm::DispatchRecord table[] = {{&g_slots[0], {A, nullptr, C, D}}};
  EXPECT_EQ(tzm::LibraryAttachWith(table, 1, tzm::CpuClassMmx, Recorder), 1);
  EXPECT_EQ(g_slots[0], A);
}

struct FailureCase {
  const char* name;
  int32_t count;
  // A plain integer, so that a row can hold values outside the class range, such as -1 and 4.
  int32_t cpuClass;
  bool nullGeneric;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// BindTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AttachFailureTest : public BindTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AttachFailureTest, PresentsMessageAndFails) {
  const FailureCase& c = GetParam();
  // The table always has one record, whatever count the case passes. Where the generic entry is
  // present, the failure must come from the count or the class.
  const tzm::DispatchRecord table[] = {{&g_slots[0], {c.nullGeneric ? nullptr : A, nullptr, nullptr, nullptr}}};
  EXPECT_EQ(tzm::LibraryAttachWith(table, c.count, c.cpuClass, Recorder), 0);
  EXPECT_EQ(g_presented, 1);
  EXPECT_EQ(g_text, " No tzm matching to CPU was found during the Waterfall");
  // The 54 characters include the leading space, which is part of the message.
  EXPECT_EQ(g_text.size(), 54u);
  EXPECT_EQ(g_caption, "Set tzm library error");
}

// An empty table counts as a failure, although it has no null entry to trip over. Class 4 is one
// past SSE2, the last column.
const FailureCase kFailureCases[] = {
    {"all_null", 1, tzm::CpuClassSse2, true},
    {"empty_table", 0, tzm::CpuClassGeneric, false},
    {"negative_count", -1, tzm::CpuClassGeneric, false},
    {"class_negative", 1, -1, false},
    {"class_four", 1, 4, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AttachFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row steps down to the generic class and then holds the end marker;
// what follows the marker is never read.
TEST(WaterfallTable, RowsAsDesigned) {
  for (int r = 0; r < 4; ++r) {
    // Row 2, for example, reads 2, 1, 0 and then the end marker at index 3. Row 3 has its marker
    // at index 4.
    for (int e = 0; e <= r; ++e) EXPECT_EQ(tzm::kWaterfallTable[r][e], r - e) << r << " " << e;
    EXPECT_EQ(tzm::kWaterfallTable[r][r + 1], tzm::kWaterfallEnd) << r;
  }
}

// Each class's instructions include the class below's; the generic class runs anywhere.
TEST(NativeProcessor, RunnableClassesNest) {
  EXPECT_TRUE(tzm::ProcessorHasClass(tzm::CpuClassGeneric));
  // Comparing each class with the one below it is enough: SSE2 implies SSE, and SSE implies MMX.
  for (int32_t c = tzm::CpuClassMmx; c <= tzm::CpuClassSse2; ++c) {
    if (tzm::ProcessorHasClass(static_cast<tzm::CpuClass>(c)))
      EXPECT_TRUE(tzm::ProcessorHasClass(static_cast<tzm::CpuClass>(c - 1))) << c;
  }
  EXPECT_TRUE(tzm::ProcessorHasClass(tzm::NativeClass()));
}

// The report the tool prints agrees with the classification it describes.
TEST(NativeProcessor, ReportMatchesClassification) {
  const tzm::ProcessorReport r = tzm::DescribeProcessor();
  EXPECT_EQ(r.hasCpuid, tzm::HasCpuid() != 0);
  EXPECT_EQ(r.vendorAccepted, tzm::IsExpectedVendor() != 0);
  EXPECT_EQ(r.type, tzm::ClassifyProcessor());
  EXPECT_EQ(r.cpuClass, tzm::NativeClass());
  // Twelve vendor characters need a thirteenth for the terminator, which the string comparison
  // below relies on.
  EXPECT_EQ(r.vendor[12], '\0');
  if (r.hasCpuid) EXPECT_EQ(r.vendorAccepted, std::string(r.vendor) == TZM_TEST_VENDOR) << r.vendor;
  else EXPECT_STREQ(r.vendor, "");
}

// Which class each slot holds: its resolver before the first call, the bound
// class after, an export bound alone to another class splits them.
TEST(RealTable, SlotClassFollowsTheBinding) {
  // Puts the resolvers back into the slots, so that no slot holds a class and -1 is expected. This
  // changes the binding of the whole process, which is why the test ends by restoring it.
  tzm::UnbindExports();
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    EXPECT_EQ(tzm::SlotClass(static_cast<tzm::Export>(e)), -1) << e;
  }
  EXPECT_EQ(tzm::BoundClassOfExports(), -1);
  ASSERT_EQ(tzm::RestoreLoadTimeBinding(), 1);
  EXPECT_EQ(tzm::BoundClassOfExports(), tzm::LoadTimeClass());
  EXPECT_TRUE(tzm::ClassComplete(tzm::CpuClassGeneric));
  // Rebinds one export and leaves the others at the load-time class.
  ASSERT_EQ(tzm::BindExportClass(tzm::ExportResize, tzm::CpuClassGeneric), 1);
  EXPECT_EQ(tzm::SlotClass(tzm::ExportResize), tzm::CpuClassGeneric);
  // If the load-time class is itself generic, the rebinding above changes nothing and the exports
  // still agree, so there is no split to expect.
  if (tzm::LoadTimeClass() != tzm::CpuClassGeneric) EXPECT_EQ(tzm::BoundClassOfExports(), -1);
  EXPECT_EQ(tzm::BindExportClass(tzm::ExportResize, static_cast<tzm::CpuClass>(4)), 0);
  ASSERT_EQ(tzm::RestoreLoadTimeBinding(), 1);
  EXPECT_EQ(tzm::BoundClassOfExports(), tzm::LoadTimeClass());
}

// The real table: the library bound the class the waterfall reaches for this
// processor, and every generic entry exists.
TEST(RealTable, GenericColumnComplete) {
  // Without this an empty table would pass, because the loop would check nothing.
  ASSERT_GT(tzm::kDispatchRecordCount, 0);
  for (int32_t i = 0; i < tzm::kDispatchRecordCount; ++i) {
    EXPECT_NE(tzm::kDispatchTable[i].impl[tzm::CpuClassGeneric], nullptr) << i;
  }
  // A negative value would mean that the waterfall reached no class.
  EXPECT_GE(tzm::LoadTimeClass(), 0);
}

}  // namespace
