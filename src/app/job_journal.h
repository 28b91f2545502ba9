#pragma once
// The job list's journal: every job and its state, rewritten as a whole (atomically) after each change
// of the list, so that the list survives a crash, a kill or a power loss. A normal close removes it; a
// journal found at start therefore means the last session did not end normally.
//
// The file is UTF-8 text. Version 2, written now: a header line, then per job a line "job" followed by
// its fields as "key = value" lines (values with "\\", "\t", "\n" and "\r" escaped; keys this version
// does not know are passed over), and a closing line with the job count, so a cut-off file is told from
// a complete one. Version 1, still read: one line per job, the state's name and the 25 job-row texts
// (app/job_row.h) separated by tabs, escaped the same way, and the same closing line.
#include <string>
#include <vector>

#include "app/job.h"

namespace app {

inline constexpr int kJournalVersion = 2;

// The jobs in the version-2 form; their records are not kept.
std::string FormatJobJournal(const std::vector<TJob>& AJobs);
// A journal of either version; the jobs' records are left at their defaults. False, with the reason in
// AError, for anything but a complete journal.
bool ParseJobJournal(const std::string& AText, std::vector<TJob>& AJobs, std::string& AError);

enum class TJournalRead { jrNone, jrRead, jrDamaged };
// jrNone when there is no journal file; jrDamaged when it is not a complete journal: AJobs then holds
// every job that still reads whole (a damaged job is left out, and so is the last job of a file cut off
// at a line end, which may lack fields), and AError one line per problem (which job, what of the file).
TJournalRead ReadJobJournal(const std::string& AFileName, std::vector<TJob>& AJobs, std::string& AError);
// Writes the jobs; an empty list removes the file, as there is nothing to restore. False when the file
// could not be written.
bool WriteJobJournal(const std::string& AFileName, const std::vector<TJob>& AJobs);
void RemoveJobJournal(const std::string& AFileName);

}  // namespace app
