#include "base/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "fixtures/file_rights.h"
#include "fixtures/temp_folder.h"

namespace base {
namespace {

using fixtures::TempFolder;

TEST(IniFile, ReadsValuesOfTheRightSectionAndKey) {
  TempFolder dir;
  const std::string file = dir.write("option.ini",
                                     "\xEF\xBB\xBF; settings\r\n"
                                     "[OutPath]\r\n"
                                     "OutPath = /home/u/Vornel视频软件/输出 \r\n"
                                     "[Options]\n"
                                     "Thread_Count=4\n"
                                     "After_Done=\n"
                                     "Formula=a=b\n"
                                     "junk line without equals\n"
                                     "[options]\n"
                                     "Thread_Count=9\n");
  TIniFile ini(file);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"OutPath", "OutPath", "/home/u/Vornel视频软件/输出"},  // BOM, CRLF and blanks stripped
      {"Options", "Thread_Count", "4"},                       // first section of that name wins
      {"OPTIONS", "thread_count", "4"},                       // names ignore ASCII case
      {"Options", "After_Done", ""},                          // present but empty
      {"Options", "Formula", "a=b"},                          // split at the first "="
      {"Options", "Show_Preview", "Error"},                   // missing key
      {"Skin", "SetSkin", "Error"},                           // missing section
      {"OutPath", "Thread_Count", "Error"},                   // key of another section
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "Error"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, UnusableFilesReadAsMissing) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "folder.ini");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", dir / "none.ini"},
      {"empty", dir.write("empty.ini", "")},
      {"binary value", dir.write("binary.ini", std::string("[Skin]\nSetSkin=3\0\xff\xfe\x01\n", 21))},
      {"not UTF-8", dir.write("latin1.ini", "[Skin]\nSetSkin=\xe9\n")},
      {"a folder", dir / "folder.ini"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TIniFile(c.path).ReadString("Skin", "SetSkin", "Error"), "Error") << c.name;
}

// One damaged byte costs only the value that holds it: that key reads as missing (once told, naming it),
// every other key keeps its value, and writing another key keeps every line as it was.
TEST(IniFile, ADamagedValueFallsBackAloneAndIsNamed) {
  const std::string good = "[OutPath]\nOutPath=/家/输出\n[Options]\nThread_Count=4\nOverwrite_File=0\n";
  const struct {
    const char* name;
    std::string skinLine;
  } cases[] = {
      {"invalid UTF-8", "SetSkin=\xe9\n"},
      {"a NUL", std::string("SetSkin=3\0"
                            "7\n",
                            12)},
      {"a cut character", "SetSkin=\xe5\x8f\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string file =
        dir.write("option.ini", good + "[Skin]\n" + c.skinLine + "[SnapShot]\nPicture=PNG\n");
    TIniFile ini(file);
    std::vector<std::string> told;
    ini.SetOnProblem([&](const std::string& ALine) { told.push_back(ALine); });
    EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "Error");
    EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "Error");
    EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "/家/输出");
    EXPECT_EQ(ini.ReadString("Options", "Thread_Count", "Error"), "4");
    EXPECT_EQ(ini.ReadString("Options", "Overwrite_File", "Error"), "0");
    EXPECT_EQ(ini.ReadString("SnapShot", "Picture", "Error"), "PNG");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("[Skin] SetSkin"), std::string::npos) << told[0];
    // Writing another key keeps the rest; writing the damaged one repairs it.
    ASSERT_TRUE(ini.WriteString("Options", "After_Done", "2"));
    EXPECT_EQ(ini.ReadString("OutPath", "OutPath", "Error"), "/家/输出");
    EXPECT_EQ(ini.ReadString("Options", "Thread_Count", "Error"), "4");
    ASSERT_TRUE(ini.WriteString("Skin", "SetSkin", "0"));
    EXPECT_EQ(TempFolder::read(file), good + "After_Done=2\n[Skin]\nSetSkin=0\n[SnapShot]\nPicture=PNG\n");
  }
}

TEST(IniFile, AFileThatCannotBeReadIsTold) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "option.ini");
  TIniFile ini(dir / "option.ini");
  std::vector<std::string> told;
  ini.SetOnProblem([&](const std::string& ALine) { told.push_back(ALine); });
  EXPECT_FALSE(ini.Exists());
  EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "Error");
  EXPECT_EQ(ini.ReadString("Options", "Thread_Count", "Error"), "Error");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(dir / "option.ini"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("Is a directory"), std::string::npos) << told[0];
}

TEST(IniFile, WriteReachesTheFileAtOnceAndKeepsOtherLines) {
  TempFolder dir;
  const std::string file = dir.write("option.ini",
                                     "; keep me\n"
                                     "[Options]\n"
                                     "Thread_Count=4\n"
                                     "After_Done=2\n"
                                     "\n"
                                     "[SnapShot]\n"
                                     "Picture=PNG\n");
  TIniFile ini(file);
  ASSERT_TRUE(ini.WriteString("Options", "After_Done", "3"));             // replace in place
  ASSERT_TRUE(ini.WriteString("options", "Show_Preview", "1"));           // new key after the last one
  ASSERT_TRUE(ini.WriteString("Skin", "SetSkin", "0"));                   // new section at the end
  ASSERT_TRUE(ini.WriteString("OutPath", "OutPath", "/家/输出 文件夹"));  // Chinese text, blanks
  EXPECT_EQ(TempFolder::read(file),
            "; keep me\n"
            "[Options]\n"
            "Thread_Count=4\n"
            "After_Done=3\n"
            "Show_Preview=1\n"
            "\n"
            "[SnapShot]\n"
            "Picture=PNG\n"
            "\n"
            "[Skin]\n"
            "SetSkin=0\n"
            "\n"
            "[OutPath]\n"
            "OutPath=/家/输出 文件夹\n");
  // A second reader sees the values at once.
  EXPECT_EQ(TIniFile(file).ReadString("OutPath", "OutPath", "Error"), "/家/输出 文件夹");
  // No temporary file is left behind.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
      1);
}

TEST(IniFile, WriteCreatesFileAndFolderAndKeepsBinaryContent) {
  TempFolder dir;
  TIniFile fresh(dir / "config/vornel/option.ini");
  EXPECT_FALSE(fresh.Exists());
  ASSERT_TRUE(fresh.WriteString("Skin", "SetSkin", "5"));
  EXPECT_TRUE(fresh.Exists());
  EXPECT_EQ(fresh.ReadString("Skin", "SetSkin", "Error"), "5");

  TIniFile binary(dir.write("binary.ini", std::string("\0\x01\x02garbage\xff", 11)));
  ASSERT_TRUE(binary.WriteString("Skin", "SetSkin", "0"));
  EXPECT_EQ(TempFolder::read(binary.FileName()),
            std::string("\0\x01\x02garbage\xff\n\n[Skin]\nSetSkin=0\n", 30));
  EXPECT_EQ(binary.ReadString("Skin", "SetSkin", "Error"), "0");
}

TEST(IniFile, RefusedWritesLeaveTheFileAlone) {
  TempFolder dir;
  const std::string file = dir.write("option.ini", "[Skin]\nSetSkin=2\n");
  TIniFile ini(file);
  // A line break would let a value inject further keys.
  EXPECT_FALSE(ini.WriteString("OutPath", "OutPath", "/tmp/a\n[Skin]\nSetSkin=9"));
  EXPECT_FALSE(ini.WriteString("Skin", "Set=Skin", "1"));
  // A folder name that is not UTF-8 (Linux allows any bytes) or holds a NUL would make the whole file
  // "not text", and every other setting would read as missing.
  EXPECT_FALSE(ini.WriteString("Snapshot", "Dir", "/home/u/\xE9t\xE9"));
  EXPECT_FALSE(ini.WriteString("Snapshot", "Dir", std::string("/tmp/a\0b", 8)));
  EXPECT_FALSE(ini.WriteString("Snapshot", "\xFF", "/tmp"));
  EXPECT_EQ(TempFolder::read(file), "[Skin]\nSetSkin=2\n");
  EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "2");

  // A folder that cannot hold the file (its parent is a plain file) fails without throwing.
  const std::string blocker = dir.write("plain", "x");
  TIniFile impossible(blocker + "/option.ini");
  EXPECT_FALSE(impossible.WriteString("Skin", "SetSkin", "0"));
  EXPECT_EQ(impossible.ReadString("Skin", "SetSkin", "Error"), "Error");
}

TEST(IniFile, ReadOnlyFolderRejectsWrite) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "ro");
  const std::string file = dir.write("ro/option.ini", "[Skin]\nSetSkin=2\n");
  chmod((dir / "ro").c_str(), 0555);
  const fixtures::TOrdinaryFileRights rights;  // as any user, root too
  ASSERT_TRUE(rights.Active());
  TIniFile ini(file);
  EXPECT_FALSE(ini.WriteString("Skin", "SetSkin", "3"));
  EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "2");
}

TEST(IniFile, WriteKeepsTheByteOrderMark) {
  // Only the first mark is one; a second stays part of the first line, which is therefore no section
  // header. Dropping the first when writing would turn that line into "[Options]".
  TempFolder dir;
  const std::string file = dir.write(
      "option.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[Options]\r\nThread_Count=1\r\n[Skin]\r\nSetSkin=2\r\n");
  TIniFile ini(file);
  ASSERT_TRUE(ini.WriteString("Options", "Thread_Count", "4"));
  EXPECT_EQ(ini.ReadString("Options", "Thread_Count", "Error"), "4");
  EXPECT_EQ(ini.ReadString("Skin", "SetSkin", "Error"), "2");
  EXPECT_EQ(TempFolder::read(file).substr(0, 6), "\xEF\xBB\xBF\xEF\xBB\xBF");
}

TEST(IniFile, WriteThroughSymlinkKeepsTheLink) {
  TempFolder dir;
  const std::string real = dir.write("real.ini", "[Skin]\nSetSkin=1\n");
  std::filesystem::create_symlink(real, dir / "link.ini");
  ASSERT_TRUE(TIniFile(dir / "link.ini").WriteString("Skin", "SetSkin", "4"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
  EXPECT_EQ(TempFolder::read(real), "[Skin]\nSetSkin=4\n");
}

}  // namespace
}  // namespace base
