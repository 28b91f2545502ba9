// vornel_make_clip: writes a small test clip (test pattern and tone) for the end-to-end tests, which drive
// the built programs from outside and need real media files of their own.
//   vornel_make_clip OUT [--seconds S] [--size WxH] [--video CODEC|none] [--audio CODEC|none]
//                        [--bitrate BPS]
// The container follows OUT's extension.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "fixtures/media_fixtures.h"
#include "media/ffmpeg_loader.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vornel_make_clip OUT [--seconds S] [--size WxH] [--video CODEC|none] "
               "[--audio CODEC|none] [--bitrate BPS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::filesystem::path out = argv[1];
  fixtures::ClipSpec spec;
  spec.name = out.filename().string();
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--seconds") {
      spec.seconds = std::atof(value.c_str());
    } else if (option == "--size") {
      if (std::sscanf(value.c_str(), "%dx%d", &spec.width, &spec.height) != 2) return Usage();
    } else if (option == "--video") {
      spec.video_codec = value == "none" ? "" : value;
    } else if (option == "--audio") {
      spec.audio_codec = value == "none" ? "" : value;
    } else if (option == "--bitrate") {
      spec.video_bitrate = std::atoi(value.c_str());
    } else {
      return Usage();
    }
  }
  if ((argc - 2) % 2 != 0) return Usage();
  if (!media::Loader().Load(media::kConverterLibraries)) {
    std::fprintf(stderr, "vornel_make_clip: %s\n", media::Loader().LastErrMsg().c_str());
    return 1;
  }
  try {
    const std::string made = fixtures::MakeClip(spec);
    std::filesystem::copy_file(made, out, std::filesystem::copy_options::overwrite_existing);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vornel_make_clip: %s\n", error.what());
    return 1;
  }
  return 0;
}
