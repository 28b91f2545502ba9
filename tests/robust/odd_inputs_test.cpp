// Inputs that are not regular files are refused at once by every command, with the reason; an address
// of a protocol still opens.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

// A FIFO nobody writes to, a listening-free socket file, a character device and a folder.
struct OddInput {
  const char* name;
  std::string path;
  // Text that must appear somewhere in standard output or standard error when a command refuses
  // this input.
  const char* reason;
};

// Each call empties the folder and builds every entry afresh; the character device is the system's
// /dev/zero rather than a made file.
std::vector<OddInput> OddInputs() {
  const std::string dir = robust::OutputFolder("odd_inputs");
  const std::string fifo = dir + "/fifo.mp4";
  ::mkfifo(fifo.c_str(), 0600);
  const std::string socketPath = dir + "/socket.avi";
  // Binding and then closing leaves a socket file on disk with no listener behind it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // snprintf cuts the path to fit sun_path and always ends it with a terminator.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(fd);
  const std::string folder = dir + "/folder.mkv";
  robust::fs::create_directories(folder);
  // The last case hides the FIFO behind the "file:" prefix, so the refusal must hold for that
  // address form too.
  return {{"fifo", fifo, "FIFO"},
          {"socket", socketPath, "socket"},
          {"character device", "/dev/zero", "device"},
          {"folder", folder, "Is a directory"},
          {"fifo behind file:", "file:" + fifo, "FIFO"}};
}

TEST(OddInputsTest, EveryCommandRefusesWhatIsNotARegularFileAtOnce) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string out = robust::OutputFolder("odd_inputs_out");
  for (const OddInput& input : OddInputs()) {
    const std::vector<std::vector<std::string>> commands = {
        {"probe", input.path},
        {"convert", "--preset", "101", "--out", out, input.path},
        {"snapshot", "--out", out, input.path},
    };
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(input.name) + ": " + command[0]);
      // A FIFO with no writer can block an open, so the 20 s bound turns such a wait into timedOut
      // instead of a stuck test.
      const robust::TRun run = robust::RunCli(command, 20);
      ASSERT_FALSE(run.timedOut) << robust::Said(run);
      EXPECT_EQ(run.status, 1) << robust::Said(run);
      EXPECT_NE((run.out + run.err).find(input.reason), std::string::npos) << robust::Said(run);
    }
  }
  // No command, for any input, may leave a file in the output folder.
  EXPECT_TRUE(robust::FilesIn(out).empty());
}

TEST(OddInputsTest, ProtocolAddressesStillOpen) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string clip = robust::MpegPsClip();
  const struct {
    const char* name;
    std::string address;
    std::string stdinFile;
  } cases[] = {{"file:", "file:" + clip, ""}, {"pipe:", "pipe:0", clip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const robust::TRun run = robust::RunCli({"probe", c.address}, 20, {}, c.stdinFile);
    EXPECT_EQ(run.status, 0) << robust::Said(run);
    EXPECT_NE(run.out.find("mpeg"), std::string::npos) << robust::Said(run);
  }
}

}  // namespace
