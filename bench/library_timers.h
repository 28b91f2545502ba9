#pragma once
// Times every call into the libraries' demux, decode, filter, scale, resample, encode and mux entry
// points on its calling thread (the bound entry points are swapped for timing wrappers), and takes each
// such thread's whole CPU time when it ends. The engine's own CPU time is the difference.
#include <time.h>

#include <atomic>
#include <cstdint>

#include "media/av.h"

namespace bench {

inline int64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline int64_t ProcessCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// -- Totals of finished threads that made timed calls.
inline std::atomic<int64_t> gLibraryNs{0};       // inside timed library calls
inline std::atomic<int64_t> gWorkerThreadNs{0};  // whole CPU time of those threads

struct ThreadAccount {
  int64_t library = 0;
  int depth = 0;
  ~ThreadAccount() {
    // At thread exit: the thread's whole CPU time and its time inside the libraries.
    gWorkerThreadNs += ThreadCpuNs();
    gLibraryNs += library;
  }
};
inline thread_local ThreadAccount tAccount;

template <typename T, T* Slot>
struct Timed;

template <typename R, typename... A, R (**Slot)(A...)>
struct Timed<R (*)(A...), Slot> {
  static inline R (*original)(A...) = nullptr;
  static R call(A... args) {
    ThreadAccount& account = tAccount;
    if (account.depth++ > 0) {
      struct Leave {
        int& d;
        ~Leave() { --d; }
      } leave{account.depth};
      return original(args...);
    }
    const int64_t start = ThreadCpuNs();
    struct Account {
      ThreadAccount& a;
      int64_t start;
      ~Account() {
        a.library += ThreadCpuNs() - start;
        --a.depth;
      }
    } guard{account, start};
    return original(args...);
  }
  static void install() {
    if (original) return;
    original = *Slot;
    *Slot = &call;
  }
};

#define VORNEL_TIME(name) ::bench::Timed<decltype(av::name), &av::name>::install()

// Some prototypes carry attributes that a template argument cannot keep; the wrapper does not need them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// After the libraries are loaded, before the first conversion.
inline void InstallTimers() {
  VORNEL_TIME(av_read_frame);
  VORNEL_TIME(av_parser_parse2);
  VORNEL_TIME(avcodec_send_packet);
  VORNEL_TIME(avcodec_receive_frame);
  VORNEL_TIME(avcodec_decode_subtitle2);
  VORNEL_TIME(avcodec_flush_buffers);
  VORNEL_TIME(avcodec_open2);
  VORNEL_TIME(avcodec_free_context);
  VORNEL_TIME(av_buffersrc_add_frame_flags);
  VORNEL_TIME(av_buffersink_get_frame);
  VORNEL_TIME(av_buffersink_get_frame_flags);
  VORNEL_TIME(av_buffersink_get_samples);
  VORNEL_TIME(avfilter_graph_config);
  VORNEL_TIME(sws_scale);
  VORNEL_TIME(sws_scale_frame);
  VORNEL_TIME(swr_convert);
  VORNEL_TIME(swr_convert_frame);
  VORNEL_TIME(swr_init);
  VORNEL_TIME(avcodec_send_frame);
  VORNEL_TIME(avcodec_receive_packet);
  VORNEL_TIME(avcodec_encode_subtitle);
  VORNEL_TIME(av_bsf_send_packet);
  VORNEL_TIME(av_bsf_receive_packet);
  VORNEL_TIME(avformat_write_header);
  VORNEL_TIME(av_interleaved_write_frame);
  VORNEL_TIME(av_write_frame);
  VORNEL_TIME(av_write_trailer);
  VORNEL_TIME(avio_write);
  VORNEL_TIME(avio_flush);
}

#pragma GCC diagnostic pop

}  // namespace bench
