#pragma once
// Which of a batch's jobs one "batch run" converts: a list of job indexes ("0-3,7,9-12") and a slice
// "K/M" of it (every M-th from the K-th, so array task K of M takes its share and the shares of all
// tasks cover the list once).
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct TSlice {
  int Index = 0;  // K, 0 ≤ K < Count
  int Count = 1;  // M
};

// "K/M"; nothing for anything else or K outside 0..M-1.
std::optional<TSlice> ParseSlice(const std::string& AText);

// "0-3,7": ascending or not, each index once in the result, in the order given. Nothing for a bad list.
std::optional<std::vector<size_t>> ParseJobList(const std::string& AText);
// The shortest such text of the indexes (ranges for runs of consecutive ones), in their order.
std::string FormatJobList(const std::vector<size_t>& AJobs);

// The jobs of the list that the slice takes.
std::vector<size_t> SliceOf(const std::vector<size_t>& AJobs, const TSlice& ASlice);

}  // namespace cli
