// The extension module tzm._tzm: the four exports over numpy arrays, the
// binding of a class and what tzm.info() reports.
//
// The package's Python part (tzm/__init__.py) parses the arguments,
// allocates the outputs and turns a non-zero Status into an exception. This
// file checks the layout of every array it is given, so that nothing it
// hands the library reaches outside an array's memory or writes into a
// read-only one, passes pointers and row strides without copying, and
// releases the GIL around every library call. Each function returns the
// library's Status.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <stdint.h>

#include <algorithm>
#include <string>

#include "dispatch/dispatch.h"
#include "dispatch/inspect.h"
#include "dispatch/schedule.h"
#include "tzm/tzm.h"

namespace py = pybind11;

namespace {

constexpr int64_t kInt32Max = 2147483647;
constexpr int64_t kInt32Min = -kInt32Max - 1;

std::string ShapeText(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i) s += (i ? ", " : "") + std::to_string(a.shape(i));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string StridesText(const py::array& a) {
  std::string s = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i) s += (i ? ", " : "") + std::to_string(a.strides(i));
  return s + (a.ndim() == 1 ? ",)" : ")");
}

std::string DtypeText(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

int32_t Int32(int64_t v, const std::string& what) {
  if (v < kInt32Min || v > kInt32Max)
    throw py::value_error(what + " " + std::to_string(v) + " does not fit in 32 bits");
  return static_cast<int32_t>(v);
}

void NeedWriteable(const py::array& a, const char* name) {
  if (!a.writeable()) throw py::value_error(std::string(name) + " is read-only");
}

// An HxWx3 uint8 array as the library sees an image: the first pixel, the
// size and the row step in bytes. The library reads and writes rows of
// 3 W consecutive bytes, so the channels and the pixels of a row must be
// adjacent; the rows may lie anywhere. A row stride that is zero or
// negative is passed on: the library answers StatusBadStep before touching
// any pixel.
struct PixelRows {
  uint8_t* data;
  ImageSize size;
  int32_t step;
};

PixelRows CheckPixelRows(const py::array& a, const char* name) {
  if (!py::isinstance<py::array_t<uint8_t>>(a))
    throw py::type_error(std::string(name) + " must be a uint8 array, not " + DtypeText(a));
  if (a.ndim() != 3 || a.shape(2) != 3)
    throw py::value_error(std::string(name) + " must have the shape (height, width, 3), not " +
                          ShapeText(a));
  const int64_t h = a.shape(0), w = a.shape(1);
  // An empty array has no layout (numpy gives it zero strides): the library
  // refuses its size before it looks at a step or a pixel.
  const bool empty = h == 0 || w == 0;
  if (!empty && (a.strides(2) != 1 || (w > 1 && a.strides(1) != 3)))
    throw py::value_error(std::string(name) +
                          ": the three bytes of a pixel and the pixels of a row must be adjacent "
                          "(strides (row, 3, 1)), not strides " +
                          StridesText(a) + "; np.ascontiguousarray() makes such a copy");
  PixelRows r;
  r.data = static_cast<uint8_t*>(const_cast<void*>(a.data()));
  r.size.width = Int32(w, std::string(name) + " width");
  r.size.height = Int32(h, std::string(name) + " height");
  // One row has no row stride of its own, nor has an empty array: any
  // positive step serves.
  r.step = Int32(h > 1 && !empty ? a.strides(0) : 3 * std::max<int64_t>(w, 1),
                 std::string(name) + " row stride");
  return r;
}

// A C-contiguous uint8 array of `ndim` dimensions.
const uint8_t* CheckPlane(const py::array& a, const char* name, py::ssize_t ndim) {
  if (!py::isinstance<py::array_t<uint8_t>>(a))
    throw py::type_error(std::string(name) + " must be a uint8 array, not " + DtypeText(a));
  if (a.ndim() != ndim)
    throw py::value_error(std::string(name) + " must have " + std::to_string(ndim) +
                          " dimensions, not the shape " + ShapeText(a));
  if (!(a.flags() & py::array::c_style))
    throw py::value_error(std::string(name) +
                          " must be C-contiguous (the conversion takes planes without row "
                          "padding), not strides " +
                          StridesText(a) + "; np.ascontiguousarray() makes such a copy");
  return static_cast<const uint8_t*>(a.data());
}

// tzmiResize_8u_C3R from src into dst (both HxWx3 uint8, rows of adjacent
// pixels). The destination region asked for is dstWidth x dstHeight, dst's
// own size. Only a call the library refuses before it looks at the
// destination names another size, zero or negative, with a dummy dst: the
// library's checks then decide the status in their order. The caller makes
// sure that src and dst do not overlap.
int32_t Resize(const py::array& src, const py::array& dst, int64_t roiX, int64_t roiY, int64_t roiW,
               int64_t roiH, int64_t dstWidth, int64_t dstHeight, double xFactor, double yFactor,
               int64_t interpolation) {
  const PixelRows s = CheckPixelRows(src, "img");
  NeedWriteable(dst, "out");
  PixelRows d = CheckPixelRows(dst, "out");
  if (dstWidth > 0 && dstHeight > 0 && (dstWidth != d.size.width || dstHeight != d.size.height))
    throw py::value_error("the destination region " + std::to_string(dstWidth) + "x" +
                          std::to_string(dstHeight) + " is not the size of out, " + ShapeText(dst));
  d.size = {Int32(dstWidth, "destination width"), Int32(dstHeight, "destination height")};
  const ImageRect roi = {Int32(roiX, "roi x"), Int32(roiY, "roi y"), Int32(roiW, "roi width"),
                         Int32(roiH, "roi height")};
  const int32_t interp = Int32(interpolation, "interpolation");
  py::gil_scoped_release nogil;
  return tzmiResize_8u_C3R(s.data, s.size, s.step, roi, d.data, d.step, d.size, xFactor, yFactor,
                           interp);
}

// tzmiYUV420ToRGB_8u_P3C3 of the planes y (HxW), u and v (each
// (H+1)/2 x (W+1)/2) into dst (HxWx3), all C-contiguous uint8.
int32_t Yuv420ToRgb(const py::array& y, const py::array& u, const py::array& v,
                    const py::array& dst) {
  const uint8_t* planes[3] = {CheckPlane(y, "y", 2), CheckPlane(u, "u", 2), CheckPlane(v, "v", 2)};
  const int64_t h = y.shape(0), w = y.shape(1);
  const int64_t ch = (h + 1) / 2, cw = (w + 1) / 2;
  for (const py::array* c : {&u, &v}) {
    if (c->shape(0) != ch || c->shape(1) != cw)
      throw py::value_error("u and v of a " + std::to_string(h) + "x" + std::to_string(w) +
                            " luma plane must have the shape (" + std::to_string(ch) + ", " +
                            std::to_string(cw) + "), not u " + ShapeText(u) + ", v " +
                            ShapeText(v));
  }
  NeedWriteable(dst, "out");
  uint8_t* const out = const_cast<uint8_t*>(CheckPlane(dst, "out", 3));
  if (dst.shape(0) != h || dst.shape(1) != w || dst.shape(2) != 3)
    throw py::value_error("out must have the shape (" + std::to_string(h) + ", " +
                          std::to_string(w) + ", 3), not " + ShapeText(dst));
  const ImageSize size = {Int32(w, "width"), Int32(h, "height")};
  py::gil_scoped_release nogil;
  return tzmiYUV420ToRGB_8u_P3C3(planes, out, size);
}

// The forward or inverse DCT of every 8x8 block of a C-contiguous, writable
// (..., 8, 8) int16 array, in place, in one release of the GIL. Stops at the
// first non-zero Status (the library has none for a valid block).
int32_t Dct8x8(const py::array& blocks, bool inverse) {
  if (!py::isinstance<py::array_t<int16_t>>(blocks))
    throw py::type_error("blocks must be an int16 array, not " + DtypeText(blocks));
  const py::ssize_t n = blocks.ndim();
  if (n < 2 || blocks.shape(n - 1) != 8 || blocks.shape(n - 2) != 8)
    throw py::value_error("blocks must have the shape (..., 8, 8), not " + ShapeText(blocks));
  if (!(blocks.flags() & py::array::c_style))
    throw py::value_error("blocks must be C-contiguous here");
  NeedWriteable(blocks, "blocks");
  int16_t* const data = static_cast<int16_t*>(const_cast<void*>(blocks.data()));
  const int64_t count = blocks.size() / 64;
  py::gil_scoped_release nogil;
  for (int64_t i = 0; i < count; ++i) {
    int16_t* const block = data + 64 * i;
    const Status s = inverse ? tzmiDCT8x8Inv_16s_C1I(block) : tzmiDCT8x8Fwd_16s_C1I(block);
    if (s != StatusOk) return s;
  }
  return StatusOk;
}

bool ClassAvailable(int32_t c) {
  if (c < tzm::CpuClassGeneric || c > tzm::CpuClassSse2) return false;
  const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
  return tzm::ClassComplete(cls) && tzm::ProcessorHasClass(cls);
}

// The class every export's slot holds, or -1 when the slots are mixed.
int32_t BoundClass() {
  tzm::LibraryAttachOnce();
  return tzm::BoundClassOfExports();
}

// Binds class c for the whole process; false when this processor or build
// cannot run it (nothing is changed then).
bool Bind(int32_t c) {
  if (!ClassAvailable(c)) return false;
  tzm::LibraryAttachOnce();
  return tzm::BindClass(static_cast<tzm::CpuClass>(c)) != 0;
}

// Makes the entry of class c run the schedule named `name` for every export
// that has one of that name. False, with nothing changed, when no export has
// it or this processor cannot run it.
bool ForceSchedule(int32_t c, const std::string& name) {
  if (!ClassAvailable(c)) return false;
  const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
  int32_t index[tzm::kExportCount];
  bool any = false;
  for (int32_t e = 0; e < tzm::kExportCount; ++e) {
    const tzm::Export ex = static_cast<tzm::Export>(e);
    index[e] = tzm::FindSchedule(ex, cls, name.c_str());
    if (index[e] >= 0 && !tzm::ProcessorHasSchedule(ex, cls, index[e])) return false;
    any = any || index[e] >= 0;
  }
  if (!any) return false;
  for (int32_t e = 0; e < tzm::kExportCount; ++e)
    if (index[e] >= 0) tzm::ForceSchedule(static_cast<tzm::Export>(e), cls, index[e]);
  return true;
}

int32_t ClassIndex(const std::string& name) {
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c)
    if (name == tzm::CpuClassName(c)) return c;
  return -1;
}

bool RestoreLoadTimeClass() {
  tzm::LibraryAttachOnce();
  return tzm::RestoreLoadTimeBinding() != 0;
}

py::list ClassNames(bool (*keep)(int32_t)) {
  py::list names;
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c)
    if (keep(c)) names.append(tzm::CpuClassName(c));
  return names;
}

// The exports as info() names them, in the order of tzm::Export.
const char* const kExportKeys[tzm::kExportCount] = {"dct_inv", "dct_fwd", "resize",
                                                    "yuv420_to_rgb"};

// The processor features the schedules look for, those this processor has.
py::list FeatureNames() {
  static const struct {
    uint32_t bit;
    const char* name;
  } kFeatures[] = {{tzm::kFeatureSse2, "sse2"},       {tzm::kFeatureSsse3, "ssse3"},
                   {tzm::kFeatureSse41, "sse4.1"},    {tzm::kFeatureAvx2, "avx2"},
                   {tzm::kFeatureAvx512bw, "avx512bw"}, {tzm::kFeatureNeon, "neon"}};
  const uint32_t have = tzm::ProcessorFeatures();
  py::list names;
  for (const auto& f : kFeatures)
    if ((have & f.bit) != 0) names.append(f.name);
  return names;
}

// Per class of the build and export, its schedules best first: the name,
// whether this processor runs it, whether the class's entry runs it now.
py::dict Schedules() {
  py::dict classes;
  for (int32_t c = 0; c < tzm::kCpuClassCount; ++c) {
    const tzm::CpuClass cls = static_cast<tzm::CpuClass>(c);
    if (!tzm::ClassComplete(cls)) continue;
    py::dict exports;
    for (int32_t e = 0; e < tzm::kExportCount; ++e) {
      const tzm::Export ex = static_cast<tzm::Export>(e);
      py::list list;
      for (int32_t i = 0; i < tzm::ScheduleCount(ex, cls); ++i) {
        py::dict schedule;
        schedule["name"] = tzm::ScheduleAt(ex, cls, i)->name;
        schedule["runs_here"] = tzm::ProcessorHasSchedule(ex, cls, i);
        schedule["bound"] = tzm::BoundSchedule(ex, cls) == i;
        list.append(schedule);
      }
      exports[kExportKeys[e]] = list;
    }
    classes[tzm::CpuClassName(c)] = exports;
  }
  return classes;
}

py::dict Info() {
  py::dict d;
  const int32_t bound = BoundClass();
  d["version"] = TZM_VERSION_STRING;
  d["bound_class"] = tzm::CpuClassName(bound);
  d["load_time_class"] = tzm::CpuClassName(tzm::LoadTimeClass());
  d["classes"] =
      ClassNames([](int32_t c) { return tzm::ClassComplete(static_cast<tzm::CpuClass>(c)); });
  d["available_classes"] = ClassNames(ClassAvailable);
  py::dict boundSchedules;
  for (int32_t e = 0; e < tzm::kExportCount; ++e)
    boundSchedules[kExportKeys[e]] =
        bound >= 0 ? tzm::BoundScheduleName(static_cast<tzm::Export>(e),
                                             static_cast<tzm::CpuClass>(bound))
                   : "none";
  d["bound_schedules"] = boundSchedules;
  d["schedule_features"] = FeatureNames();
  d["schedules"] = Schedules();
  return d;
}

}  // namespace

PYBIND11_MODULE(_tzm, m) {
  m.doc() = "The tzm library's exports over numpy arrays; see the package tzm.";
  // Binds the load-time class now, so that info() reports it before any call.
  tzm::LibraryAttachOnce();
  m.def("resize", &Resize, py::arg("src"), py::arg("dst"), py::arg("roi_x"), py::arg("roi_y"),
        py::arg("roi_width"), py::arg("roi_height"), py::arg("dst_width"), py::arg("dst_height"),
        py::arg("x_factor"), py::arg("y_factor"), py::arg("interpolation"));
  m.def("yuv420_to_rgb", &Yuv420ToRgb, py::arg("y"), py::arg("u"), py::arg("v"), py::arg("dst"));
  m.def("dct8x8", &Dct8x8, py::arg("blocks"), py::arg("inverse"));
  m.def("bound_class", []() { return std::string(tzm::CpuClassName(BoundClass())); });
  m.def("bind_class", [](const std::string& name) { return Bind(ClassIndex(name)); });
  m.def("force_schedule", [](const std::string& cls, const std::string& schedule) {
    return ForceSchedule(ClassIndex(cls), schedule);
  });
  m.def("restore_load_time_class", &RestoreLoadTimeClass);
  m.def("info", &Info);
  m.attr("version") = TZM_VERSION_STRING;
}
