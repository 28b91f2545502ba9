#include "base/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// The whole file, or nothing when it cannot be read or is not UTF-8 text.
std::optional<TIniText> ReadText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  TIniText text{buffer.str()};
  text.HasBom = StartsWith(text.Body, kBom);
  if (text.HasBom) text.Body.erase(0, kBom.size());
  if (!IsValidUtf8(text.Body) || text.Body.find('\0') != std::string::npos) return std::nullopt;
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

bool TIniFile::Exists() const {
  struct stat st {};
  return stat(fileName_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string TIniFile::ReadString(std::string_view ASection, std::string_view AKey,
                                 std::string_view ADefault) const {
  const auto text = ReadText(fileName_);
  if (!text) return std::string(ADefault);
  bool inSection = false;
  for (const auto& line : SplitLines(text->Body)) {
    if (const auto section = SectionOf(line)) {
      inSection = SameName(*section, ASection);
      continue;
    }
    if (!inSection) continue;
    const auto key = KeyOf(line);
    if (key && SameName(*key, AKey)) return Trim(std::string_view(line).substr(line.find('=') + 1));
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
    if (!IsValidUtf8(part) || part.find('\0') != std::string_view::npos) return false;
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
