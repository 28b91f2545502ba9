/*
 * Gives every symbol in the .def lists a function-pointer slot that starts as null, with one
 * namespace per library: av, crt and sdl. It then expands the same lists a second time into
 * per-library TBinding tables. Each table entry pairs the symbol's name with the address of its
 * slot, so a loader can look the name up and write the resolved address in. Because both
 * expansions read the same file, a slot and its entry are always added or removed together.
 * Deprecated-declaration warnings are silenced because decltype(&::name) also names deprecated
 * library symbols.
 */
#include "media/bindings.h"

#include "media/av.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The pointer slots themselves, null until the loader binds them.
#define VORNEL_FUNC(name) decltype(&::name) name = nullptr;
// A variable's slot has the same shape as a function's: it is typed as a pointer to the library
// object.
#define VORNEL_VAR(name) decltype(&::name) name = nullptr;
namespace av {
#include "media/bindings/avcodec.def"
#include "media/bindings/avdevice.def"
#include "media/bindings/avfilter.def"
#include "media/bindings/avformat.def"
#include "media/bindings/avutil.def"
#include "media/bindings/swresample.def"
#include "media/bindings/swscale.def"
}  // namespace av
namespace crt {
#include "media/bindings/libc.def"
}  // namespace crt
namespace sdl {
#include "media/bindings/sdl.def"
}  // namespace sdl
#undef VORNEL_FUNC
#undef VORNEL_VAR

namespace media {

// NS names the namespace the slots of the table being built live in.
#define VORNEL_FUNC(name) {#name, reinterpret_cast<void**>(&NS::name), false},
// The third field tells a variable from a function. Both kinds store the slot's address as void**
// for the loader to fill.
#define VORNEL_VAR(name) {#name, reinterpret_cast<void**>(&NS::name), true},

// NS is read each time a table macro expands, so it must be defined before each table's include
// and undefined after it.
#define NS av
std::span<const TBinding> AvCodecBindings() {
  // A function-local static is built once, on the first call, and outlives every returned span.
  static const TBinding table[] = {
#include "media/bindings/avcodec.def"
  };
  return table;
}
std::span<const TBinding> AvDeviceBindings() {
  static const TBinding table[] = {
#include "media/bindings/avdevice.def"
  };
  return table;
}
std::span<const TBinding> AvFilterBindings() {
  static const TBinding table[] = {
#include "media/bindings/avfilter.def"
  };
  return table;
}
std::span<const TBinding> AvFormatBindings() {
  static const TBinding table[] = {
#include "media/bindings/avformat.def"
  };
  return table;
}
std::span<const TBinding> AvUtilBindings() {
  static const TBinding table[] = {
#include "media/bindings/avutil.def"
  };
  return table;
}
std::span<const TBinding> SwScaleBindings() {
  static const TBinding table[] = {
#include "media/bindings/swscale.def"
  };
  return table;
}
std::span<const TBinding> SwResampleBindings() {
  static const TBinding table[] = {
#include "media/bindings/swresample.def"
  };
  return table;
}
#undef NS
#define NS crt
std::span<const TBinding> LibcBindings() {
  static const TBinding table[] = {
#include "media/bindings/libc.def"
  };
  return table;
}
#undef NS
#define NS sdl
std::span<const TBinding> SdlBindings() {
  static const TBinding table[] = {
#include "media/bindings/sdl.def"
  };
  return table;
}
#undef NS
#undef VORNEL_FUNC
#undef VORNEL_VAR

}  // namespace media

#pragma GCC diagnostic pop
