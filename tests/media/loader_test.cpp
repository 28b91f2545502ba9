/*
 * Tests the loader that binds the media libraries, SDL and C-library functions at run time. It
 * checks which file name each library is loaded from and which libraries each component set
 * contains. It also checks how the names an ELF file needs are read, and how a failed load reports
 * itself and undoes what it bound. Most tests use the shared loader from Loader(). The failure
 * tests build a TFFmpegLoader of their own and use only the avDevice slot, which no component set
 * contains. The set tests change the shared loader's SDL file name and set it back to empty, after
 * which the player set loads again.
 */
#include <dlfcn.h>
#include <fenv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "fixtures/media_fixtures.h"
#include "media/av.h"
#include "media/elf_needed.h"
#include "media/ffmpeg_loader.h"
#include "support/media_libraries.h"

namespace {

namespace fs = std::filesystem;
using media::TLibrary;

// Loading the player set also leaves the converter set loaded, binds avcodec at the major version
// the headers were built for, and fills the SDL and C-library pointers.
TEST(LoaderTest, BindsEveryLibraryOfThePlayerSet) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  EXPECT_TRUE(media::Loader().Loaded(media::kConverterLibraries));
  ASSERT_NE(av::avcodec_version, nullptr);
  EXPECT_EQ(AV_VERSION_MAJOR(av::avcodec_version()), LIBAVCODEC_VERSION_MAJOR);
  EXPECT_NE(av::avcodec_find_encoder_by_name("mpeg4"), nullptr);
  EXPECT_NE(sdl::SDL_GetTicks, nullptr);
  EXPECT_NE(crt::snprintf, nullptr);
  // A bound library loads once: asking again succeeds without a new message.
  const std::string before = media::Loader().LastErrMsg();
  EXPECT_TRUE(media::Loader().Load(TLibrary::avCodec));
  EXPECT_EQ(media::Loader().LastErrMsg(), before);
}

// The expected names carry the major versions of the headers in this build. myUtil is loaded as
// the C library, and lbSDL as SDL2.
TEST(LoaderTest, FileNamesFollowTheHeadersMajorVersions) {
  const struct {
    TLibrary lib;
    const char* file;
  } cases[] = {
      {TLibrary::avCodec, "libavcodec.so.59"},      {TLibrary::avDevice, "libavdevice.so.59"},
      {TLibrary::avFilter, "libavfilter.so.8"},     {TLibrary::avFormat, "libavformat.so.59"},
      {TLibrary::avUtil, "libavutil.so.57"},        {TLibrary::swScale, "libswscale.so.6"},
      {TLibrary::swResample, "libswresample.so.4"}, {TLibrary::myUtil, "libc.so.6"},
      {TLibrary::lbSDL, "libSDL2-2.0.so.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(media::LibraryFileName(c.lib), c.file);
}

// The player set is the converter set plus SDL. No set includes avDevice, which is why the failure
// tests can use its slot freely.
TEST(LoaderTest, ComponentSets) {
  const media::TLibraries converter{TLibrary::avCodec, TLibrary::avFilter, TLibrary::avFormat,
                                    TLibrary::avUtil,  TLibrary::swScale,  TLibrary::swResample,
                                    TLibrary::myUtil};
  media::TLibraries player = converter;
  player.insert(TLibrary::lbSDL);
  EXPECT_EQ(media::kConverterLibraries, converter);
  EXPECT_EQ(media::kPlayerLibraries, player);
  for (const auto& set : {media::kConverterLibraries, media::kProbeLibraries, media::kPlayerLibraries})
    EXPECT_FALSE(set.contains(TLibrary::avDevice));
}

// A needed name that begins with a media library prefix would mean the test executable links these
// libraries directly instead of loading them at run time.
TEST(LoaderTest, NoExecutableOfOursLinksTheMediaLibraries) {
  const std::vector<std::string> needed = media::NeededLibraries("/proc/self/exe");
  ASSERT_FALSE(needed.empty());  // the reader works: the C library at least is there
  for (const std::string& name : needed)
    for (const char* media : {"libav", "libsw", "libSDL", "libpostproc"})
      EXPECT_NE(name.rfind(media, 0), 0u) << "linked: " << name;
}

TEST(LoaderTest, NeededLibrariesOfASharedObject) {
  const std::vector<std::string> needed =
      media::NeededLibraries(std::string(VORNEL_AVUTIL_LIBDIR) + "/libswresample.so.4");
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libavutil.so.57"), needed.end());
  // A file that is not ELF and a missing path both give an empty list instead of an error.
  EXPECT_TRUE(media::NeededLibraries("/etc/hostname").empty());
  EXPECT_TRUE(media::NeededLibraries("/no/such/file").empty());
}

// SetupFloatingPoint masks every trap, so 1.0 / 0 yields infinity. RestoreFloatingPoint brings
// back exactly the two traps enabled before. The final fedisableexcept keeps those traps from
// reaching other tests.
TEST(LoaderTest, FloatingPointExceptionsAreMaskedAndRestored) {
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  media::SetupFloatingPoint();
  EXPECT_EQ(fegetexcept(), 0);
  volatile double zero = 0.0;
  EXPECT_TRUE(std::isinf(1.0 / zero));  // no trap
  media::RestoreFloatingPoint();
  EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_INVALID);
  fedisableexcept(FE_ALL_EXCEPT);
}

// The failure cases use a loader of their own and only libavdevice's slots, which no component uses.
TEST(LoaderFailureTest, MissingLibraryNamesTheFolderAndTheFile) {
  // Whether the path is given with or without a trailing '/', the message shows the folder ending
  // in one. With an empty path, the message shows the bare file name. The text after "error:" is
  // the dynamic loader's own.
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/no/such/LibAV", "/no/such/LibAV/"}, {"/no/such/LibAV/", "/no/such/LibAV/"}, {"", ""}};
  for (const auto& c : cases) {
    media::TFFmpegLoader loader;
    loader.SetLibraryPath(c.path);
    loader.SetLibraryFileName(TLibrary::avDevice, "libvornel_missing.so.1");
    EXPECT_FALSE(loader.Load(TLibrary::avDevice));
    EXPECT_FALSE(loader.Loaded(TLibrary::avDevice));
    EXPECT_EQ(loader.LastErrMsg(),
              std::string("Load library ") + c.folder +
                  "libvornel_missing.so.1 error: libvornel_missing.so.1: cannot open shared "
                  "object file: No such file or directory");
  }
}

// Binding stops at the first missing entry point. Pointers bound before it, such as
// avdevice_version, are reset, and the module is closed, as the RTLD_NOLOAD probe confirms by
// returning null.
TEST(LoaderFailureTest, MissingEntryPointFreesTheModuleAndLeavesNothingBound) {
  const fs::path folder = fs::path(fixtures::RunDir()) / "loader_stub";
  fs::create_directories(folder);
  const fs::path stub = folder / "libvornelstub.so.1";
  fs::copy_file(VORNEL_STUB_LIBRARY, stub, fs::copy_options::overwrite_existing);

  media::TFFmpegLoader loader;
  loader.SetLibraryPath(folder.string());  // no trailing "/": the loader adds it
  loader.SetLibraryFileName(TLibrary::avDevice, "libvornelstub.so.1");
  EXPECT_FALSE(loader.Load(TLibrary::avDevice));
  EXPECT_EQ(loader.LastErrMsg(), "Load function avdevice_register_all@libvornelstub.so.1 error: " +
                                     stub.string() + ": undefined symbol: avdevice_register_all");
  EXPECT_FALSE(loader.Loaded(TLibrary::avDevice));
  EXPECT_EQ(av::avdevice_version, nullptr);  // bound before the missing name, unbound again
  EXPECT_EQ(::dlopen(stub.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module is still loaded";
}

// BindTable throws runtime_error naming the missing variable and its library, and leaves present
// unset even though that symbol exists.
TEST(LoaderFailureTest, MissingVariableHasItsOwnMessage) {
  void* handle = ::dlopen(VORNEL_STUB_LIBRARY, RTLD_NOW);
  ASSERT_NE(handle, nullptr);
  void* present = nullptr;
  void* absent = nullptr;
  const media::TBinding table[] = {{"vornel_stub_variable", &present, true},
                                   {"vornel_no_variable", &absent, true}};
  try {
    media::BindTable(handle, "libvornelstub.so.1", table);
    ADD_FAILURE() << "bound a missing variable";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Load variable vornel_no_variable@libvornelstub.so.1 error: ", 0),
              0u)
        << e.what();
  }
  EXPECT_EQ(present, nullptr);
  ::dlclose(handle);
}

// When a set load fails at SDL, the libraries that were already loaded before the call stay bound.
TEST(LoaderSetTest, AFailedSetLoadKeepsLibrariesLoadedBeforeIt) {
  media::TFFmpegLoader& loader = media::Loader();
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  loader.Unload(TLibrary::lbSDL);
  loader.SetLibraryFileName(TLibrary::lbSDL, "libvornel_no_sdl.so.0");
  // With an empty library path, the message names the file without a folder.
  EXPECT_FALSE(loader.Load(media::kPlayerLibraries));
  EXPECT_EQ(loader.LastErrMsg().rfind("Load library libvornel_no_sdl.so.0 error: ", 0), 0u)
      << loader.LastErrMsg();
  EXPECT_TRUE(loader.Loaded(media::kConverterLibraries));  // a running conversion keeps its libraries
  EXPECT_NE(av::avcodec_find_decoder, nullptr);
  // An empty name brings back the default file name, so the player set loads again.
  loader.SetLibraryFileName(TLibrary::lbSDL, "");
  EXPECT_TRUE(loader.Load(media::kPlayerLibraries));
}

// Starting with nothing loaded, a failed set load unloads each library it loaded on the way, and
// their function pointers return to null.
TEST(LoaderSetTest, AFailedSetLoadUnloadsWhatItLoaded) {
  media::TFFmpegLoader& loader = media::Loader();
  loader.Unload(media::kPlayerLibraries);
  loader.SetLibraryFileName(TLibrary::lbSDL, "libvornel_no_sdl.so.0");
  EXPECT_FALSE(loader.Load(media::kPlayerLibraries));
  for (TLibrary lib : {TLibrary::avCodec, TLibrary::avFormat, TLibrary::avUtil, TLibrary::myUtil})
    EXPECT_FALSE(loader.Loaded(lib)) << static_cast<int>(lib);
  EXPECT_EQ(av::avcodec_find_decoder, nullptr);
  loader.SetLibraryFileName(TLibrary::lbSDL, "");
  ASSERT_TRUE(loader.Load(media::kPlayerLibraries));
  EXPECT_NE(av::avcodec_find_decoder(AV_CODEC_ID_MPEG4), nullptr);
}

// LoadAVLib stores the folder in the shared loader and copies LastErrMsg into message, so an empty
// message means success.
TEST(LoaderSetTest, ComponentLoadAVLibCopiesTheMessage) {
  media::TFFmpegLoader& loader = media::Loader();
  std::string message;
  // The folder is missing, so the system's libraries are found by the default search.
  EXPECT_TRUE(media::LoadAVLib(media::kConverterLibraries, "/no/such/LibAV", message));
  EXPECT_EQ(loader.LibraryPath(), "/no/such/LibAV");
  EXPECT_EQ(message, "");
  loader.Unload(TLibrary::avDevice);
  loader.SetLibraryFileName(TLibrary::avDevice, "libvornel_missing.so.1");
  // avDevice was unloaded first, so the missing file name is actually tried and the folder appears
  // in the message.
  EXPECT_FALSE(media::LoadAVLib({TLibrary::avDevice}, "/no/such/LibAV", message));
  EXPECT_EQ(message, loader.LastErrMsg());
  EXPECT_EQ(message.rfind("Load library /no/such/LibAV/libvornel_missing.so.1 error: ", 0), 0u) << message;
  loader.SetLibraryFileName(TLibrary::avDevice, "");
  loader.SetLibraryPath("");
}

}  // namespace
