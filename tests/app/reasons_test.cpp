// The reasons a person reads in the window: the libraries' error texts and our own messages become
// Chinese, a file named first stays named, and a list longer than a box is cut with a count.
#include "app/reasons.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/av_error.h"
#include "support/media_libraries.h"

namespace app {
namespace {

TEST(Reasons, TheLibrariesTextsAndOurMessagesReadInChinese) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const struct {
    std::string reason;
    std::string chinese;
  } cases[] = {
      // What adding a damaged file says, as the probe words it.
      {"/m/x.avi: Invalid data found when processing input", "/m/x.avi：文件数据无效或已损坏，无法识别"},
      {"Invalid data found when processing input", "文件数据无效或已损坏，无法识别"},
      {"/m/y.mp4: could not find codec parameters", "/m/y.mp4：无法读取文件的编码参数"},
      {"/out/gone/a.mp4: No such file or directory", "/out/gone/a.mp4：文件或目录不存在"},
      // The libraries' own texts, by their codes.
      {media::AVErrorString(-13), "没有访问权限"},
      {media::AVErrorString(-28), "磁盘空间不足"},
      {"Could not write header for output file #0 (incorrect codec parameters ?)",
       "无法写入输出文件的文件头"},
      {"Could not write header for output file #0: " + media::AVErrorString(-22),
       "无法写入输出文件的文件头：参数无效"},
      {"Decoder (codec id 86018) not found for input stream #0.1 (audio)", "找不到能解码此文件的解码器"},
      {"Error while opening encoder for output stream #0.0 (video) - maybe incorrect parameters such as "
       "bit_rate, rate, width or height.",
       "无法打开编码器，可能是码率、采样率或画面尺寸等参数不合适"},
      {"not a regular file but a FIFO (named pipe)", "不是普通文件，而是命名管道（FIFO）"},
      // A conversion given up as stuck.
      {"no progress for 60 s: stuck inside the media libraries; the conversion is given up and its "
       "unfinished file removed",
       "转换卡在媒体库内部，60 秒没有进展，已放弃；未完成的文件已删除"},
      {"stopped while stuck inside the media libraries; the conversion is given up and its unfinished file "
       "removed",
       "停止时转换卡在媒体库内部，已放弃；未完成的文件已删除"},
      // A batch record's problems, with what they carry.
      {"no \"preset\" number", "没有“preset”（输出格式编号）"},
      {"\"on_conflict\" is \"rename\" or \"overwrite\", not \"keep\"",
       "“on_conflict”只能是“rename”或“overwrite”，不能是“keep”"},
      {"choice \"frame_rate\" is no position", "选项“frame_rate”不是有效的位置"},
      {"unknown preset key 99999", "未知的输出格式编号 99999"},
      {"a control character in \"input\"", "“input”中含有控制字符"},
      // A damaged journal's.
      {"job 4 damaged (line 77)", "第 4 个任务的记录已损坏"},
      {"the closing count says 5 jobs, 3 were found", "文件末尾记录的任务数（5）与读到的任务数不符"},
      {"cut off after job 2", "文件在第 2 个任务之后被截断，其后的内容已丢失"},
      // Chinese stays; English nothing here knows is not shown as it is.
      {"文件不存在", "文件不存在"},
      {"Something nobody wrote down", "无法处理（详细原因见日志）"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChineseReason(c.reason), c.chinese) << c.reason;
}

TEST(Reasons, TheCommonCodesAreKnownByTheLibrariesTexts) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  // Each code's text as the libraries give it today finds its row: a table whose codes were wrongly
  // built would leave these in English.
  const int codes[] = {-0x41444E49 /* INDA */, -0x20464F45 /* EOF */, -13, -2, -5, -12, -28, -30};
  for (const int code : codes) {
    const std::string text = media::AVErrorString(code);
    EXPECT_TRUE(HasChinese(ChineseReason(text))) << code << " " << text;
    EXPECT_NE(ChineseReason(text), ChineseReason("Something nobody wrote down")) << code << " " << text;
  }
}

TEST(Reasons, ALongListShowsItsFirstLinesAndACount) {
  const struct {
    size_t lines;
    size_t shown;
    std::string last;
  } cases[] = {
      {0, 0, ""},
      {3, 3, "line 2"},
      {kBoxListLines, kBoxListLines, "line " + std::to_string(kBoxListLines - 1)},
      {kBoxListLines + 1, kBoxListLines, "……另有 1 项，完整的列表见日志窗口。"},
      {10000, kBoxListLines,
       "……另有 " + std::to_string(10000 - kBoxListLines) + " 项，完整的列表见日志窗口。"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < c.lines; ++i) lines.push_back("line " + std::to_string(i));
    const std::string box = BoxList(lines);
    const size_t rows = box.empty() ? 0 : static_cast<size_t>(std::count(box.begin(), box.end(), '\n')) + 1;
    EXPECT_EQ(rows, c.shown + (c.shown < c.lines ? 1 : 0)) << c.lines;
    EXPECT_TRUE(box.ends_with(c.last)) << c.lines << ": " << box;
  }
}

TEST(Reasons, ControlCharactersAreShownAsReplacements) {
  EXPECT_EQ(PrintableText(std::string("/a.avi\0evil", 11)), "/a.avi\uFFFDevil");
  EXPECT_EQ(PrintableText("a\tb\x1b[0m\x7f"), "a\uFFFDb\uFFFD[0m\uFFFD");
  EXPECT_EQ(PrintableText("中文.avi"), "中文.avi");
}

}  // namespace
}  // namespace app
