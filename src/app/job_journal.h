#pragma once
// The job list's journal: every row's 25 columns and its state, rewritten as a whole (atomically) after
// each change of the list, so that the list survives a crash, a kill or a power loss. A normal close
// removes it; a journal found at start therefore means the last session did not end normally.
//
// The file is UTF-8 text: a header line, one line per row (the state's name, then the columns, all
// separated by tabs, with "\\", "\t", "\n" and "\r" escaped), and a closing line with the row count, so a
// cut-off file is told from a complete one.
#include <string>
#include <vector>

#include "app/job_row.h"
#include "app/job_table.h"

namespace app {

struct TJournalRow {
  TJobState State = TJobState::jsWaiting;
  std::vector<std::string> Columns;  // kJobColumnCount texts
  bool operator==(const TJournalRow&) const = default;
};

std::string FormatJobJournal(const std::vector<TJournalRow>& ARows);
// False, with the reason in AError, for anything but a complete journal of this format.
bool ParseJobJournal(const std::string& AText, std::vector<TJournalRow>& ARows, std::string& AError);

enum class TJournalRead { jrNone, jrRead, jrDamaged };
// jrNone when there is no journal file; jrDamaged, with the reason in AError, when it cannot be read or
// parsed.
TJournalRead ReadJobJournal(const std::string& AFileName, std::vector<TJournalRow>& ARows,
                            std::string& AError);
// Writes the rows; an empty list removes the file, as there is nothing to restore. False when the file
// could not be written.
bool WriteJobJournal(const std::string& AFileName, const std::vector<TJournalRow>& ARows);
void RemoveJobJournal(const std::string& AFileName);

}  // namespace app
