#include "app/job_journal.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/text.h"

namespace app {

namespace {

constexpr std::string_view kHeader = "Vornel job journal 1";
constexpr std::string_view kEnd = "end ";

constexpr std::array<std::pair<TJobState, std::string_view>, 4> kStateNames = {{
    {TJobState::jsWaiting, "waiting"},
    {TJobState::jsFinished, "finished"},
    {TJobState::jsFailed, "failed"},
    {TJobState::jsStopped, "stopped"},
}};

std::string_view StateName(TJobState AState) {
  for (const auto& [state, name] : kStateNames)
    if (state == AState) return name;
  return kStateNames[0].second;
}

bool StateOfName(std::string_view AName, TJobState& AState) {
  for (const auto& [state, name] : kStateNames)
    if (name == AName) {
      AState = state;
      return true;
    }
  return false;
}

std::string Escape(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (const char c : AText) switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  return out;
}

bool Unescape(const std::string& AText, std::string& AOut) {
  AOut.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\\') {
      AOut += AText[i];
      continue;
    }
    if (++i == AText.size()) return false;
    switch (AText[i]) {
      case '\\':
        AOut += '\\';
        break;
      case 't':
        AOut += '\t';
        break;
      case 'n':
        AOut += '\n';
        break;
      case 'r':
        AOut += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool ParseRow(const std::string& ALine, TJournalRow& ARow) {
  const std::vector<std::string> fields = base::Split(ALine, '\t');
  if (fields.size() != kJobColumnCount + 1 || !StateOfName(fields[0], ARow.State)) return false;
  ARow.Columns.resize(kJobColumnCount);
  for (size_t i = 1; i < fields.size(); ++i)
    if (!Unescape(fields[i], ARow.Columns[i - 1])) return false;
  return true;
}

}  // namespace

std::string FormatJobJournal(const std::vector<TJournalRow>& ARows) {
  std::string text(kHeader);
  text += '\n';
  for (const TJournalRow& row : ARows) {
    text += StateName(row.State);
    for (int column = 0; column < kJobColumnCount; ++column) {
      text += '\t';
      if (column < static_cast<int>(row.Columns.size()))
        text += Escape(row.Columns[static_cast<size_t>(column)]);
    }
    text += '\n';
  }
  text += std::string(kEnd) + std::to_string(ARows.size()) + "\n";
  return text;
}

bool ParseJobJournal(const std::string& AText, std::vector<TJournalRow>& ARows, std::string& AError) {
  ARows.clear();
  if (!base::IsValidUtf8(AText) || !AText.ends_with('\n')) {
    AError = "not a complete text file";
    return false;
  }
  std::vector<std::string> lines = base::Split(AText, '\n');
  lines.pop_back();  // after the final line break
  if (lines.size() < 2 || lines.front() != kHeader) {
    AError = "unknown header";
    return false;
  }
  const std::string& last = lines.back();
  size_t count = 0;
  const auto [ptr, ec] =
      std::from_chars(last.data() + std::min(last.size(), kEnd.size()), last.data() + last.size(), count);
  if (!last.starts_with(kEnd) || ec != std::errc() || ptr != last.data() + last.size() ||
      count != lines.size() - 2) {
    AError = "cut off or row count wrong";
    return false;
  }
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    TJournalRow row;
    if (!ParseRow(lines[i], row)) {
      ARows.clear();
      AError = "row " + std::to_string(i) + " damaged";
      return false;
    }
    ARows.push_back(std::move(row));
  }
  return true;
}

TJournalRead ReadJobJournal(const std::string& AFileName, std::vector<TJournalRow>& ARows,
                            std::string& AError) {
  ARows.clear();
  if (!base::FileExists(AFileName)) return TJournalRead::jrNone;
  std::ifstream in(AFileName, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in || in.bad()) {
    AError = "cannot read";
    return TJournalRead::jrDamaged;
  }
  return ParseJobJournal(buffer.str(), ARows, AError) ? TJournalRead::jrRead : TJournalRead::jrDamaged;
}

bool WriteJobJournal(const std::string& AFileName, const std::vector<TJournalRow>& ARows) {
  if (ARows.empty()) {
    RemoveJobJournal(AFileName);
    return !base::FileExists(AFileName);
  }
  return base::ReplaceFileAtomically(AFileName, FormatJobJournal(ARows));
}

void RemoveJobJournal(const std::string& AFileName) {
  if (!AFileName.empty()) ::unlink(AFileName.c_str());
}

}  // namespace app
