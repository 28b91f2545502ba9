#pragma once
// The libraries' log lines as vornel-cli prints them: on standard error (standard output carries the
// results), each line once, a run of the same line folded into "(repeated N times)", and a blank after
// the "[name @ 0x...]" bracket that names the line's source.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

class TLogLines {
 public:
  explicit TLogLines(std::FILE* AOut) : FOut(AOut) {}
  ~TLogLines() { Flush(); }
  void Line(const std::string& AText);
  // Prints the count of a pending run of repeats.
  void Flush();

  static std::string WithBlankAfterBracket(const std::string& AText);

 private:
  std::FILE* FOut;
  std::mutex FLock;  // lines may come from any thread; guards FLast and FRepeats
  std::string FLast;
  int FRepeats = 0;  // times FLast came again after it was printed
  void FlushLocked();
};

}  // namespace cli
