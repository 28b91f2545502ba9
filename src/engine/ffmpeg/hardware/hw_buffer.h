#pragma once
// An owned reference to a library buffer (a device or frame pool of the graphics card).
#include <memory>

#include "media/av.h"

namespace engine {

struct TBufferUnref {
  void operator()(AVBufferRef* ARef) const { av::av_buffer_unref(&ARef); }
};
using BufferRefPtr = std::unique_ptr<AVBufferRef, TBufferUnref>;

}  // namespace engine
