/*
 * Translates English failure texts into the Chinese shown in boxes, and builds the text of boxes
 * that list many lines. Two tables are searched: library error codes, matched through the texts
 * the media layer gives for each code, and the program's own messages, matched by wording with at
 * most one carried-over part. Each table yields its heaviest match, the weight being the length of
 * fixed text matched. ChineseReason combines the two, joining them when the code's text lies apart
 * from the own message. A leading file path is split off, kept, and the rest translated on its
 * own.
 */
#include "app/reasons.h"

#include <cerrno>
#include <string_view>

#include "media/av_error.h"

namespace app {
namespace {

// The libraries' error tags, as their public header builds them (no library header reaches this layer).
constexpr int Tag(unsigned char A, unsigned char B, unsigned char C, unsigned char D) {
  // D is widened to unsigned before the shift, so a fourth byte of 0x80 or more does not shift
  // into an int's sign bit; the packed value is then negated, as the tags are negative codes.
  return -static_cast<int>(A | (B << 8) | (C << 16) | (static_cast<unsigned>(D) << 24));
}

struct TCodeReason {
  int Code;  // a library tag, or -errno
  const char* Chinese;
};

// Each code's texts are the libraries' own (av_strerror) and the classic open texts (media/av_error.h).
constexpr TCodeReason kCodeReasons[] = {
    {Tag('I', 'N', 'D', 'A'), "文件数据无效或已损坏，无法识别"},
    {Tag('E', 'O', 'F', ' '), "文件意外结束"},
    {Tag(0xF8, 'D', 'E', 'M'), "无法识别的文件格式"},
    {Tag(0xF8, 'D', 'E', 'C'), "找不到能解码此文件的解码器"},
    {Tag(0xF8, 'E', 'N', 'C'), "找不到所需的编码器"},
    {Tag(0xF8, 'M', 'U', 'X'), "找不到所需的输出格式"},
    {Tag(0xF8, 'S', 'T', 'R'), "找不到所需的音频或视频流"},
    {Tag(0xF8, 'O', 'P', 'T'), "不支持的选项"},
    {Tag(0xF8, 'P', 'R', 'O'), "不支持的网络协议"},
    {Tag(0xF8, 'B', 'S', 'F'), "找不到所需的码流过滤器"},
    {Tag(0xF8, 'F', 'I', 'L'), "找不到所需的过滤器"},
    {Tag('P', 'A', 'W', 'E'), "尚不支持的功能"},
    {Tag('B', 'U', 'G', '!'), "媒体库内部错误"},
    {Tag('B', 'U', 'G', ' '), "媒体库内部错误"},
    {Tag('B', 'U', 'F', 'S'), "缓冲区太小"},
    {Tag('E', 'X', 'T', ' '), "外部库出错"},
    {Tag('U', 'N', 'K', 'N'), "未知错误"},
    {Tag('E', 'X', 'I', 'T'), "已被要求立即退出"},
    {-0x2bb2afa8, "所需功能仍属实验性质"},
    {-ENOENT, "文件或目录不存在"},
    {-EACCES, "没有访问权限"},
    {-EPERM, "不允许的操作"},
    {-ENOSPC, "磁盘空间不足"},
    {-EDQUOT, "超出磁盘配额"},
    {-EROFS, "文件系统是只读的"},
    {-EIO, "读写错误"},
    {-ENOMEM, "内存不足"},
    {-EINVAL, "参数无效"},
    {-EISDIR, "这是一个目录"},
    {-ENOTDIR, "路径中有一部分不是目录"},
    {-ENAMETOOLONG, "文件名太长"},
    {-EEXIST, "文件已存在"},
    {-EBUSY, "设备或资源忙"},
    {-EMFILE, "打开的文件太多"},
    {-EFBIG, "文件太大"},
    {-EAGAIN, "资源暂时不可用"},
    {-EPIPE, "管道已断开"},
    {-EILSEQ, "无法识别的文件格式"},
    {-EDOM, "文件名中需要数字"},
    {-ENOSYS, "功能未实现"},
    {-ELOOP, "符号链接层数太多"},
    {-ETIMEDOUT, "操作超时"},
    {-EXDEV, "不能跨文件系统移动"},
};

struct TOwnReason {
  const char* English;  // at most one "%s": the part carried over
  const char* Chinese;  // "%s" where the carried part goes
};

// Our own messages (the probe's, the engine's, the batch files' and the journal's).
constexpr TOwnReason kOwnReasons[] = {
    {"could not find codec parameters", "无法读取文件的编码参数"},
    {"Unknown input format: %s", "未知的输入格式：%s"},
    {"not a regular file but a FIFO (named pipe)", "不是普通文件，而是命名管道（FIFO）"},
    {"not a regular file but a socket", "不是普通文件，而是套接字"},
    {"not a regular file but a device", "不是普通文件，而是设备"},
    {"Not a regular file", "不是普通文件"},
    {"no frames were decoded from", "没有可以解码的画面"},
    {"does not contain any stream", "输出文件中没有任何音频或视频流"},
    {"Could not write header", "无法写入输出文件的文件头"},
    {"Encoder (codec id", "找不到所需的编码器"},
    {"Unknown encoder '%s'", "没有名为“%s”的编码器"},
    {"Unknown decoder '%s'", "没有名为“%s”的解码器"},
    {"Invalid encoder type '%s'", "“%s”不是这种流的编码器"},
    {"Decoder (codec id", "找不到能解码此文件的解码器"},
    {"Error while opening encoder", "无法打开编码器，可能是码率、采样率或画面尺寸等参数不合适"},
    {"Error while opening decoder", "无法打开解码器"},
    {"%s is not available", "%s 不可用"},
    {"Unable to find a suitable output format for '%s'", "找不到适合“%s”的输出格式"},
    {"Requested output format '%s' is not a suitable output format", "输出格式“%s”不可用"},
    {"Specified program id not found", "找不到指定的节目"},
    {"Out of memory", "内存不足"},
    {"Incorrect frame size", "画面尺寸不正确"},
    {"Incorrect frame rate", "帧率不正确"},
    {"Incorrect aspect ratio", "宽高比不正确"},
    {"Can not resample", "无法转换声音的声道数或采样率"},
    {"Cannot join more than one output file.", "不能合并到多个输出文件"},
    {"Load library %s error", "无法加载媒体库 %s"},
    // A conversion given up as stuck (engine/converter/stall_watch.h).
    {"no progress for %s s: stuck inside the media libraries",
     "转换卡在媒体库内部，%s 秒没有进展，已放弃；未完成的文件已删除"},
    {"stopped while stuck inside the media libraries",
     "停止时转换卡在媒体库内部，已放弃；未完成的文件已删除"},
    // Batch files (app/job_batch.h).
    {"not a JSON object", "不是 JSON 格式的任务列表"},
    {"no \"version\": not a Vornel batch", "不是 Vornel 的任务列表（没有“version”）"},
    {"batch version %s is not one this program reads", "任务列表的版本 %s 不是本程序能读取的版本"},
    {"no \"jobs\" list", "没有“jobs”任务列表"},
    {"cannot be read", "无法读取"},
    {"not an object", "任务记录不是 JSON 对象"},
    {"no \"input\" file", "没有“input”（输入文件）"},
    {"no \"output_folder\"", "没有“output_folder”（输出目录）"},
    {"\"on_conflict\" is \"rename\" or \"overwrite\", not \"%s\"",
     "“on_conflict”只能是“rename”或“overwrite”，不能是“%s”"},
    {"no \"preset\" number", "没有“preset”（输出格式编号）"},
    {"\"choices\" is not an object", "“choices”不是 JSON 对象"},
    {"choice \"%s\" is no position", "选项“%s”不是有效的位置"},
    {"unknown preset key %s", "未知的输出格式编号 %s"},
    {"position %s is outside list", "选项位置 %s 超出了列表"},
    {"a control character in \"%s\"", "“%s”中含有控制字符"},
    // The journal (app/job_journal.h).
    {"not a Vornel job journal", "不是 Vornel 的任务列表记录文件"},
    {"journal version %s is not one this program reads", "记录文件的版本 %s 不是本程序能读取的版本"},
    {"cut off after job %s", "文件在第 %s 个任务之后被截断，其后的内容已丢失"},
    {"the closing count says %s jobs", "文件末尾记录的任务数（%s）与读到的任务数不符"},
    {"job %s damaged", "第 %s 个任务的记录已损坏"},
    {"line %s damaged", "第 %s 行已损坏"},
    {"no preset or choices", "没有输出格式或选项"},
    {"a number column holds text", "数字字段中含有文字"},
};

// One table row's hit on a reason. The defaults (At npos, Weight 0) stand for no match; End is one
// past the matched text, so two matches can be checked for overlap.
struct TMatch {
  std::string Chinese;
  size_t At = std::string::npos;
  size_t End = 0;
  size_t Weight = 0;  // the length of the fixed text matched: the longer, the more specific
};

// Matches by the fixed text before the row's "%s" and, if there is one, the text after it,
// carrying the part between into the Chinese. For "Unknown encoder '%s'" and the reason "Unknown
// encoder 'x265'", the 17-character prefix is found at 0 and the suffix "'" at 21, "x265" replaces
// the Chinese "%s", and Weight is 18.
TMatch MatchOwn(const std::string& AReason, const TOwnReason& ARow) {
  const std::string_view english(ARow.English);
  const size_t hole = english.find("%s");
  const std::string_view prefix = english.substr(0, hole);
  // A row that starts with "%s" has an empty prefix, found at 0: the carried part is then
  // everything before the suffix.
  const size_t at = AReason.find(prefix);
  if (at == std::string::npos) return {};
  TMatch match{.Chinese = ARow.Chinese, .At = at, .End = at + prefix.size(), .Weight = prefix.size()};
  if (hole == std::string_view::npos) return match;
  const std::string_view suffix = english.substr(hole + 2);
  const size_t from = at + prefix.size();
  // With nothing after "%s", the carried part runs to the end of the reason.
  const size_t to = suffix.empty() ? AReason.size() : AReason.find(suffix, from);
  // An empty carried part is no match.
  if (to == std::string::npos || to == from) return {};
  const std::string part = AReason.substr(from, to - from);
  match.Chinese.replace(match.Chinese.find("%s"), 2, part);
  match.End = to + suffix.size();
  match.Weight += suffix.size();
  return match;
}

// A code row matches when its library text or its classic open text occurs in the reason; the
// longer text found sets the weight.
TMatch MatchCode(const std::string& AReason, const TCodeReason& ARow) {
  TMatch best;
  const char* classic = media::ClassicOpenErrorText(ARow.Code);
  for (const std::string& text : {media::AVErrorString(ARow.Code), std::string(classic ? classic : "")}) {
    // Texts that begin "Error number" are skipped, so a code without a text of its own matches
    // nothing.
    if (text.empty() || text.starts_with("Error number")) continue;
    const size_t at = AReason.find(text);
    if (at != std::string::npos && text.size() > best.Weight)
      best = {.Chinese = ARow.Chinese, .At = at, .End = at + text.size(), .Weight = text.size()};
  }
  return best;
}

// Only a strictly greater weight replaces the best, so on a tie the earlier row wins, and a table
// with no hit gives the empty TMatch.
template <typename TRow, size_t N>
TMatch Best(const std::string& AReason, const TRow (&ARows)[N],
            TMatch (*AMatch)(const std::string&, const TRow&)) {
  TMatch best;
  for (const TRow& row : ARows)
    if (TMatch match = AMatch(AReason, row); match.Weight > best.Weight) best = std::move(match);
  return best;
}

// Given when neither table matches and the reason is neither empty nor Chinese.
constexpr const char* kUnknownReason = "无法处理（详细原因见日志）";

}  // namespace

bool HasChinese(const std::string& AText) {
  // U+3000..U+9FFF (CJK punctuation to the unified ideographs) and U+FF00..U+FFEF (full-width forms)
  // start with these bytes in UTF-8.
  for (size_t i = 0; i + 2 < AText.size(); ++i) {
    const auto lead = static_cast<unsigned char>(AText[i]);
    const auto next = static_cast<unsigned char>(AText[i + 1]);
    // The loop stops two bytes short of the end, so only a complete three-byte sequence counts.
    if ((lead >= 0xE3 && lead <= 0xE9) || (lead == 0xEF && next >= 0xBC && next <= 0xBF)) return true;
  }
  return false;
}

// Works byte by byte: each byte below 0x20 and DEL becomes the three UTF-8 bytes of U+FFFD, so tab
// and newline are replaced too, while the bytes of multi-byte characters (0x80 and up) pass
// through.
std::string PrintableText(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (const char c : AText)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      out += "\uFFFD";
    else
      out += c;
  return out;
}

// A path is split off only when the reason starts with '/', at its first ": ". "/a/b.avi: Could
// not write header" gives "/a/b.avi：无法写入输出文件的文件头".
std::string ChineseReason(const std::string& AReason) {
  // "<file>: <text>": the file stays named.
  if (const size_t named = AReason.find(": "); AReason.starts_with('/') && named != std::string::npos)
    return AReason.substr(0, named) + "：" + ChineseReason(AReason.substr(named + 2));
  const TMatch own = Best(AReason, kOwnReasons, MatchOwn);
  const TMatch code = Best(AReason, kCodeReasons, MatchCode);
  // The code's text counts beside an own message only when its span lies wholly before or after
  // it. For "Could not write header: Invalid argument" the own match ends at 22 and the code's
  // text starts at 24, so both are given. When they overlap, the own message is used alone,
  // whatever the weights.
  const bool codeApart = code.Weight > 0 && (own.Weight == 0 || code.At >= own.End || code.End <= own.At);
  if (own.Weight > 0 && codeApart) return own.Chinese + "：" + code.Chinese;
  if (own.Weight > 0) return own.Chinese;
  if (code.Weight > 0) return code.Chinese;
  // An unknown reason that is already Chinese, or empty, is passed on unchanged.
  if (AReason.empty() || HasChinese(AReason)) return AReason;
  return kUnknownReason;
}

// With 25 lines and AShown 20, the first 20 lines are joined by newlines and a 21st line reports 5
// more. With 20 or fewer lines, nothing is added.
std::string BoxList(const std::vector<std::string>& ALines, size_t AShown) {
  std::string text;
  const size_t shown = ALines.size() > AShown ? AShown : ALines.size();
  for (size_t i = 0; i < shown; ++i) text += (i ? "\n" : "") + ALines[i];
  if (shown < ALines.size())
    text += "\n……另有 " + std::to_string(ALines.size() - shown) + " 项，完整的列表见日志窗口。";
  return text;
}

}  // namespace app
