/*
 * Holds the open dialogs' file-type table and lists folder contents through POSIX directory calls.
 * FileTypeFilterText joins the table into one string, built once. IsMediaFileName tests a name
 * against every pattern except the catch-all. GetFilenames reads one folder, skipping folders and
 * filtering by a shell pattern. GetFilenamesRecursive walks subfolders through ListTree, which
 * records each folder's device and inode so that a folder reached twice is read only once.
 */
#include "app/file_types.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "base/text.h"

namespace app {

namespace {

// Patterns is a ';'-separated list of shell patterns, and Description is the text a dialog shows.
struct TFileType {
  const char* Description;
  const char* Patterns;
};

// The 42 long-standing entries, and WebM and Opus, which the newer presets write. The ideographic space
// before "(*.flac)" is the one the program has always shown.
constexpr TFileType kFileTypes[] = {
    {"所有文件格式 (*.*)", "*.*"},
    {"支持的视频/音频文件格式",
     "*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;"
     "*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.SWF;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;"
     "*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;"
     "*.dif;*.m4v;*.3gpp;*.3gp2;*.qt;*.webm;*.opus"},
    {"支持的视频文件格式",
     "*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;"
     "*.TS;*.TP;*.IFO;*.NSV;*.SWF;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;*.yuv;*.h261;*.h264;"
     "*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt;*.webm"},
    {"支持的音频文件格式",
     "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;"
     "*.TTA;*.AC3;*.opus"},
    {"AVI文件 (*.avi)", "*.avi"},
    {"Real视频文件格式 (*.rm;*.rmvb)", "*.rm;*.rmvb"},
    {"MP4视频格式 (*.mp4;*.m4v)", "*.mp4;*.m4v"},
    {"MPEG视频格式 (*.mpg;*.mpeg)", "*.mpg;*.mpeg"},
    {"DVD视频格式 (*.vob)", "*.vob"},
    {"VCD/SVCD视频格式 (*.dat;*.mpg)", "*.dat;*.mpg"},
    {"ASF微软视频格式 (*.asf)", "*.asf"},
    {"WMV微软视频格式 (*.wmv)", "*.wmv"},
    {"手机3GPP文件格式 (*.3gp;*.3gpp)", "*.3gp;*.3gpp"},
    {"手机3GPP2文件格式 (*.3g2;*.3gp2)", "*.3g2;*.3gp2"},
    {"Flash动画格式 (*.swf)", "*.swf"},
    {"Flash视频格式 (*.flv)", "*.flv"},
    {"MKV视频媒体格式 (*.mkv)", "*.mkv"},
    {"WebM网页视频格式 (*.webm)", "*.webm"},
    {"Quick Time视频文件格式 (*.mov;*.qt)", "*.mov;*.qt"},
    {"DV数字视频文件格式 (*.dv;*.dif)", "*.dv;*.dif"},
    {"Raw h261类型文件 (*.h261)", "*.h261"},
    {"Raw h264类型文件 (*.h264)", "*.h264"},
    {"YUV类型文件 (*.yuv)", "*.yuv"},
    {"GIF图片动画格式 (*.gif)", "*.gif"},
    {"MJPEG视频格式(*.mjpg;*.mjpeg)", "*.mjpg;*.mjpeg"},
    {"TS视频格式 (*.ts)", "*.ts"},
    {"WMV高清HD视频格式 (*.xwmv)", "*.xwmv"},
    {"微软数字视频格式( *.dvr-ms)", "*.dvr-ms"},
    {"iTunes视频格式 (*.m4v)", "*.m4v"},
    {"MP3音频格式 (*.mp3)", "*.mp3"},
    {"CD音频格式 (*.cda)", "*.cda"},
    {"WMA微软音频格式 (*.wma)", "*.wma"},
    {"WAVE音频格式 (*.wav)", "*.wav"},
    {"REAL音频格式 (*.ra;*.ram)", "*.ra;*.ram"},
    {"MP4音频格式 (*.m4a;*.mp4)", "*.m4a;*.mp4"},
    {"AAC高级音频格式 (*.aac)", "*.aac"},
    {"AC3音频格式 (*.ac3)", "*.ac3"},
    {"Monkey音频格式 (*.ape;*.cue)", "*.ape;*.cue"},
    {"Flac无损压缩音频格式\u3000(*.flac)", "*.flac"},
    {"Opus音频格式 (*.opus)", "*.opus"},
    {"MPEG音频编码格式(*.mpa)", "*.mpa"},
    {"MPEG 2音频编码格式(*.mp2)", "*.mp2"},
    {"OGG音频编码格式(*.ogg)", "*.ogg"},
    {"AIFF音频编码格式(*.aif; *.aiff)", "*.aif; *.aiff"},
};

using TDirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// The folder's subfolders, by name. Links to folders are not followed: one may lead anywhere on the disk.
std::vector<std::string> Subfolders(const std::string& AFolder) {
  std::vector<std::string> folders;
  // The deleter runs closedir when the handle leaves scope, on every return path.
  const TDirHandle dir(::opendir(AFolder.c_str()), ::closedir);
  if (!dir) return folders;
  // Avoids a doubled slash: folder "clips" and "clips/" both give "clips/" followed by the name.
  const std::string prefix = AFolder.ends_with('/') ? AFolder : AFolder + "/";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder is not S_ISDIR and is not entered. An
    // entry whose lstat fails is dropped.
    if (::lstat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      folders.push_back(prefix + name);
  }
  std::sort(folders.begin(), folders.end(), base::NaturalLess);
  return folders;
}

void ListTree(const std::string& AFolder, const std::string& AMask,
              std::set<std::pair<dev_t, ino_t>>& AVisited, std::vector<std::string>& AFiles) {
  struct stat info {};
  // stat follows links, and the device and inode pair identifies the folder. If emplace finds the
  // pair already present, the folder was visited and the call returns; it also returns when stat
  // fails.
  if (::stat(AFolder.c_str(), &info) != 0 || !AVisited.emplace(info.st_dev, info.st_ino).second) return;
  // This folder's files are appended before any subfolder's, so each folder's files precede those
  // of its subfolders.
  const std::vector<std::string> files = GetFilenames(AFolder, AMask);
  AFiles.insert(AFiles.end(), files.begin(), files.end());
  // Recursion depth follows folder depth.
  for (const std::string& folder : Subfolders(AFolder)) ListTree(folder, AMask, AVisited, AFiles);
}

}  // namespace

const std::string& FileTypeFilterText() {
  // The static is initialised once, on first call, and later calls return the same string.
  static const std::string filter = [] {
    std::string text;
    for (const TFileType& type : kFileTypes)
      text += std::string(type.Description) + "|" + type.Patterns + "|";
    return text;
  }();
  return filter;
}

bool IsMediaFileName(const std::string& APath) {
  // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const std::string name = base::AsciiLower(APath.substr(APath.rfind('/') + 1));
  for (const TFileType& type : kFileTypes)
    for (const std::string& pattern : base::Split(type.Patterns, ';'))
      if (pattern != "*.*" && ::fnmatch(base::AsciiLower(pattern).c_str(), name.c_str(), 0) == 0) return true;
  return false;
}

std::vector<std::string> GetFilenames(const std::string& AFolder, const std::string& AMask) {
  std::vector<std::string> files;
  const TDirHandle dir(::opendir(AFolder.c_str()), ::closedir);
  if (!dir) return files;
  const std::string prefix = AFolder.ends_with('/') ? AFolder : AFolder + "/";
  // These masks bypass fnmatch, so names without a dot are listed too; fnmatch would require the
  // dot for "*.*".
  const bool everything = AMask == "*.*" || AMask == "*";
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Here fnmatch matches case-sensitively, and with flags 0 a leading dot matches '*', so hidden
    // names pass.
    if (!everything && ::fnmatch(AMask.c_str(), name.c_str(), 0) != 0) continue;
    struct stat info {};
    // A link counts as what it points to; a broken one is still listed (the probe then says why).
    if (::stat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    files.push_back(prefix + name);
  }
  std::sort(files.begin(), files.end(), base::NaturalLess);
  return files;
}

std::vector<std::string> GetFilenamesRecursive(const std::string& AFolder, const std::string& AMask) {
  std::vector<std::string> files;
  // One visited set is shared across the whole walk, so loops through hard-to-see paths end.
  std::set<std::pair<dev_t, ino_t>> visited;
  ListTree(AFolder, AMask, visited, files);
  return files;
}

}  // namespace app
