/*
 * Checks the path helpers of base/paths.h: where the settings file and the job journal go given a
 * base-folder value and a home folder, seeding a user's settings file from the copy beside the
 * program, the default output and snapshot folders, folder creation and existence checks, and
 * splitting a path into name and extension. Each table case streams its input into the failure
 * message, so a failing row names itself.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temp_folder.h"

namespace base {
namespace {

using fixtures::TempFolder;

// A base folder counts only when it is set, non-empty and absolute; a trailing slash is dropped,
// so "/cfg/" and "/cfg" give the same file. Every other value falls back to home plus ".config".
TEST(Paths, OptionIniLivesInTheUsersConfigFolder) {
  const struct {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/cfg", "/cfg/vornel/option.ini"},
      {"/cfg/", "/cfg/vornel/option.ini"},
      {nullptr, "/home/u/.config/vornel/option.ini"},
      {"", "/home/u/.config/vornel/option.ini"},
      {"relative/cfg", "/home/u/.config/vornel/option.ini"},  // must be absolute
  };
  for (const auto& c : cases) EXPECT_EQ(OptionIniLocation(c.xdg, "/home/u"), c.expected) << c.xdg;
}

// The option.ini beside the program only seeds a user who has none; the user's own is never replaced.
TEST(Paths, TheProgramsOptionIniSeedsANewUserOnly) {
  TempFolder dir;
  const std::string program = dir.write("option.ini", "[Skin]\nSetSkin=2\n");
  const std::string user = dir / "cfg/vornel/option.ini";
  // The first seed creates the missing cfg/vornel folders and copies the program's file byte for
  // byte.
  EXPECT_TRUE(SeedOptionIni(user, program));
  EXPECT_EQ(TempFolder::read(user), "[Skin]\nSetSkin=2\n");
  dir.write("cfg/vornel/option.ini", "[Skin]\nSetSkin=5\n");
  // Once the user has a file of their own, seeding returns false and neither file changes.
  EXPECT_FALSE(SeedOptionIni(user, program));
  EXPECT_EQ(TempFolder::read(user), "[Skin]\nSetSkin=5\n");
  EXPECT_EQ(TempFolder::read(program), "[Skin]\nSetSkin=2\n");
  // A missing source fails without creating the target or its folder.
  EXPECT_FALSE(SeedOptionIni(dir / "other/option.ini", dir / "missing.ini"));
  EXPECT_FALSE(FileExists(dir / "other/option.ini"));
}

TEST(Paths, JobJournalLocation) {
  const struct {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/st/", "/st/vornel/joblist.journal"},
      {nullptr, "/home/u/.local/state/vornel/joblist.journal"},
      {"", "/home/u/.local/state/vornel/joblist.journal"},
      {"rel/state", "/home/u/.local/state/vornel/joblist.journal"},  // must be absolute
  };
  // The home folder is passed with a trailing slash here, yet the result holds a single slash.
  for (const auto& c : cases) EXPECT_EQ(JobJournalLocation(c.xdg, "/home/u/"), c.expected);
}

TEST(Paths, DefaultFoldersUnderHome) {
  EXPECT_EQ(DefaultOutputFolderIn("/home/u"), "/home/u/Vornel视频软件/输出");
  EXPECT_EQ(DefaultSnapshotFolderIn("/home/u/"), "/home/u/Vornel视频软件/快照");
  // Holds wherever the test binary runs, so only non-empty and existing are checked.
  EXPECT_FALSE(ExecutableFolder().empty());
  EXPECT_TRUE(DirectoryExists(ExecutableFolder()));
}

TEST(Paths, ForceDirectoriesAndExistence) {
  TempFolder dir;
  const std::string deep = dir / "视频/a/b";
  EXPECT_FALSE(DirectoryExists(deep));
  // Creates every missing level at once; calling it again on an existing folder still returns
  // true.
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_FALSE(FileExists(deep));       // a folder is not a file

  const std::string file = dir.write("clip.mp4", "");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  // Fails below a plain file and for an empty path instead of throwing.
  EXPECT_FALSE(ForceDirectories(file + "/sub"));  // below a plain file
  EXPECT_FALSE(ForceDirectories(""));
}

TEST(Paths, FileNameParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
    const char* withMp4;
  } cases[] = {
      {"/v/clip.rmvb", "clip.rmvb", ".rmvb", "/v/clip.mp4"},
      {"/v/my.clip.mov", "my.clip.mov", ".mov", "/v/my.clip.mp4"},
      {"/v/clip", "clip", "", "/v/clip.mp4"},
      {"/v.d/clip", "clip", "", "/v.d/clip.mp4"},  // a dot in the folder is not an extension
      {"clip.avi", "clip.avi", ".avi", "clip.mp4"},
      {"", "", "", ".mp4"},
  };
  // The extension starts at the last dot of the final path part only; with no dot it is empty and
  // ChangeFileExt appends, so an empty path becomes just ".mp4".
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".mp4"), c.withMp4) << c.path;
  }
}

}  // namespace
}  // namespace base
