/*
 * Parses and prints the job lists and slices a batch run is given, and picks out a slice's jobs.
 * Every number goes through Number, which accepts only a whole non-negative decimal. FormatJobList
 * writes the form that ParseJobList reads.
 */
#include "cli/batch_slice.h"

#include <charconv>
#include <set>

#include "base/text.h"

namespace cli {

namespace {

std::optional<long> Number(std::string_view AText) {
  long value = 0;
  const auto [ptr, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  // from_chars stops at a plus sign or any other non-digit, so "+3", "3x" and "" fail. "-3" parses
  // but is refused as negative.
  if (AText.empty() || ec != std::errc() || ptr != AText.data() + AText.size() || value < 0)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<TSlice> ParseSlice(const std::string& AText) {
  const size_t slash = AText.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto index = Number(std::string_view(AText).substr(0, slash));
  const auto count = Number(std::string_view(AText).substr(slash + 1));
  // "2/5" gives index 2 of 5. Counts above 1000000 are refused.
  if (!index || !count || *count < 1 || *index >= *count || *count > 1000000) return std::nullopt;
  return TSlice{static_cast<int>(*index), static_cast<int>(*count)};
}

std::optional<std::vector<size_t>> ParseJobList(const std::string& AText) {
  std::vector<size_t> jobs;
  std::set<size_t> seen;
  constexpr long kMaxJobs = 10000000;
  for (const std::string& part : base::Split(AText, ',')) {
    const size_t dash = part.find('-');
    // Without a dash, substr(0, npos) takes the whole part as one index.
    const auto first = Number(std::string_view(part).substr(0, dash));
    const auto last = dash == std::string::npos ? first : Number(std::string_view(part).substr(dash + 1));
    if (!first || !last || *last < *first || *last >= kMaxJobs) return std::nullopt;
    for (long job = *first; job <= *last; ++job)
      if (seen.insert(static_cast<size_t>(job)).second) jobs.push_back(static_cast<size_t>(job));
  }
  return jobs;
}

std::string FormatJobList(const std::vector<size_t>& AJobs) {
  std::string text;
  for (size_t i = 0; i < AJobs.size();) {
    size_t end = i;
    while (end + 1 < AJobs.size() && AJobs[end + 1] == AJobs[end] + 1) ++end;
    if (!text.empty()) text += ',';
    text += std::to_string(AJobs[i]);
    if (end > i) text += "-" + std::to_string(AJobs[end]);
    i = end + 1;
  }
  return text;
}

std::vector<size_t> SliceOf(const std::vector<size_t>& AJobs, const TSlice& ASlice) {
  std::vector<size_t> slice;
  for (size_t i = static_cast<size_t>(ASlice.Index); i < AJobs.size(); i += static_cast<size_t>(ASlice.Count))
    slice.push_back(AJobs[i]);
  return slice;
}

}  // namespace cli
