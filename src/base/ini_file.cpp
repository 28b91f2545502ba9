#include "base/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/text.h"

namespace base {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct TIniText {
  std::string Body;     // without the byte order mark
  bool HasBom = false;  // written back, so that what follows it keeps its meaning
};

// A value the settings can use: UTF-8 text without a NUL.
bool IsText(std::string_view AText) {
  return IsValidUtf8(AText) && AText.find('\0') == std::string_view::npos;
}

// The whole file as it is, bytes that are not text included (only the values holding them are unusable);
// nothing when it is missing or cannot be read, with the reason in AProblem for the latter.
std::optional<TIniText> ReadText(const std::string& fileName, std::string* AProblem = nullptr) {
  auto problem = [&](int AErrno) -> std::optional<TIniText> {
    if (AProblem) *AProblem = std::error_code(AErrno, std::generic_category()).message();
    return std::nullopt;
  };
  struct stat st {};
  if (stat(fileName.c_str(), &st) != 0) return errno == ENOENT ? std::nullopt : problem(errno);
  if (S_ISDIR(st.st_mode)) return problem(EISDIR);
  const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return problem(errno);
  TIniText text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return problem(error);
    }
    if (n == 0) break;
    text.Body.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  text.HasBom = StartsWith(text.Body, kBom);
  if (text.HasBom) text.Body.erase(0, kBom.size());
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the final line break
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  return lines;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string> SectionOf(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return Trim(std::string_view(trimmed).substr(1, trimmed.size() - 2));
}

// The key of a "key=value" line, or nothing for blank lines, comments and lines without "=".
std::optional<std::string> KeyOf(const std::string& line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(std::string_view(line).substr(0, eq));
}

bool SameName(std::string_view a, std::string_view b) { return AsciiLower(a) == AsciiLower(b); }

// A symbolic link is followed so that the link itself survives the rename.
std::string ResolvedTarget(const std::string& fileName) {
  std::error_code ec;
  if (std::filesystem::is_symlink(fileName, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(fileName, ec);
    if (!ec) return resolved.string();
  }
  return fileName;
}

}  // namespace

void TIniFile::SetOnProblem(std::function<void(const std::string&)> AHandler) {
  std::lock_guard lock(problems_->Lock);
  problems_->OnProblem = std::move(AHandler);
}

void TIniFile::Report(const std::string& AWhat, const std::string& ALine) const {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(problems_->Lock);
    if (!problems_->Reported.insert(AWhat).second) return;
    handler = problems_->OnProblem;
  }
  if (handler)
    handler(ALine);
  else
    std::fprintf(stderr, "vornel: %s\n", ALine.c_str());
}

std::optional<std::string> TIniFile::ReadBody() const {
  std::string problem;
  auto text = ReadText(fileName_, &problem);
  if (!problem.empty())
    Report("", Format("%s cannot be read (%s); the default settings are used", fileName_.c_str(),
                      problem.c_str()));
  if (!text) return std::nullopt;
  return std::move(text->Body);
}

bool TIniFile::Exists() const {
  struct stat st {};
  if (stat(fileName_.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    ReadBody();  // says so
    return false;
  }
  return true;
}

std::string TIniFile::ReadString(std::string_view ASection, std::string_view AKey,
                                 std::string_view ADefault) const {
  const auto body = ReadBody();
  if (!body) return std::string(ADefault);
  bool inSection = false;
  for (const auto& line : SplitLines(*body)) {
    if (const auto section = SectionOf(line)) {
      inSection = SameName(*section, ASection);
      continue;
    }
    if (!inSection) continue;
    const auto key = KeyOf(line);
    if (!key || !SameName(*key, AKey)) continue;
    std::string value = Trim(std::string_view(line).substr(line.find('=') + 1));
    if (IsText(value)) return value;
    // Only this key falls back: one damaged byte must not cost every other setting.
    const std::string name = "[" + std::string(ASection) + "] " + std::string(AKey);
    Report(name, Format("%s: the value of %s is not text (a byte that is not UTF-8, or a NUL); its default "
                        "is used",
                        fileName_.c_str(), name.c_str()));
    return std::string(ADefault);
  }
  return std::string(ADefault);
}

bool TIniFile::WriteString(std::string_view ASection, std::string_view AKey, std::string_view AValue) {
  if (AValue.find_first_of("\r\n") != std::string_view::npos ||
      AKey.find_first_of("\r\n=") != std::string_view::npos ||
      ASection.find_first_of("\r\n]") != std::string_view::npos)
    return false;
  // Bytes that are not UTF-8 text would turn the whole file into one that reads as missing.
  for (std::string_view part : {ASection, AKey, AValue})
    if (!IsText(part)) return false;
  // Lines that are not text stay as they are: each damaged value reads as its default until written.
  const TIniText old = ReadText(fileName_).value_or(TIniText{});
  std::vector<std::string> lines = SplitLines(old.Body);
  const std::string entry = std::string(AKey) + "=" + std::string(AValue);

  // Find the first matching section and, within it, the key and the last key line.
  std::optional<size_t> sectionLine, keyLine, lastEntryLine;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const auto section = SectionOf(lines[i])) {
      if (inSection) break;
      inSection = !sectionLine && SameName(*section, ASection);
      if (inSection) sectionLine = i;
      continue;
    }
    if (!inSection) continue;
    if (const auto key = KeyOf(lines[i])) {
      lastEntryLine = i;
      if (SameName(*key, AKey)) {
        keyLine = i;
        break;
      }
    }
  }

  if (keyLine) {
    lines[*keyLine] = entry;
  } else if (sectionLine) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntryLine.value_or(*sectionLine) + 1),
                 entry);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    // Appended rather than "[" + section: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string header(1, '[');
    header.append(ASection);
    header += ']';
    lines.push_back(std::move(header));
    lines.push_back(entry);
  }

  std::string text = old.HasBom ? std::string(kBom) : std::string();
  for (const auto& line : lines) text += line + "\n";
  return ReplaceFileAtomically(ResolvedTarget(fileName_), text);
}

}  // namespace base
