#pragma once
// The settings file: a profile file of "[Section]" headers and "Key=Value" lines, read and written one
// value at a time. Every read looks at the file as it is now; every write reaches the file at once,
// atomically (a temporary file beside it, then a rename), creating the file and its folder when missing.
// Text is UTF-8. Section and key names compare without regard to ASCII case, as profile files do.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace base {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName)
      : fileName_(std::move(fileName)), problems_(std::make_shared<TProblems>()) {}

  // Gets a line for the log, once per problem: a file that cannot be read, and each value that is not
  // text, naming its key. Without a handler the line goes to standard error.
  void SetOnProblem(std::function<void(const std::string&)> AHandler);

  const std::string& FileName() const { return fileName_; }
  // True when the file exists (readable or not).
  bool Exists() const;

  // The stored value, trimmed of surrounding blanks; ADefault when the file, the section or the key is
  // missing, when the file cannot be read (a folder, no permission), or when that value is not text (a
  // byte that is not UTF-8, a NUL): the other keys keep their values then.
  std::string ReadString(std::string_view ASection, std::string_view AKey, std::string_view ADefault) const;

  // Stores one value and rewrites the file. Other lines are kept as they were. False when the file
  // cannot be written (read-only folder, ...) or the value would break the line format (a line break)
  // or the text (bytes that are not UTF-8, a NUL).
  // Lines of the file that are not text are kept as they are.
  bool WriteString(std::string_view ASection, std::string_view AKey, std::string_view AValue);

 private:
  std::optional<std::string> ReadBody() const;  // the text, or nothing (missing, unreadable: reported)
  void Report(const std::string& AWhat, const std::string& ALine) const;

  struct TProblems {
    std::mutex Lock;
    std::function<void(const std::string&)> OnProblem;  // guarded by Lock
    std::set<std::string> Reported;                     // guarded by Lock; "" for the file itself
  };
  std::string fileName_;
  std::shared_ptr<TProblems> problems_;  // shared by copies: each problem is told once
};

}  // namespace base
