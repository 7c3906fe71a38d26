// Captures the notices the program shows, instead of a box that waits for a person.
#pragma once

#include <string>
#include <vector>

#include "Src_quorvin.h"
#include "_sys_system.h"

// Every notice shown while it lives, as "caption|text".
class NoticeLog {
 public:
  NoticeLog() {
    previous_ = SetNoticeSink([this](const char* caption, const char* text) {
      seen.push_back(std::string(caption) + "|" + text);
      return IDOK;
    });
  }
  ~NoticeLog() { SetNoticeSink(previous_); }
  NoticeLog(const NoticeLog&) = delete;
  NoticeLog& operator=(const NoticeLog&) = delete;

  std::vector<std::string> seen;

 private:
  TNoticeSink previous_;
};

inline std::string Notice(const char* text) {
  return std::string(notice::Caption) + "|" + text;
}

// Whether `seen` is the one notice of an operation on `file` that failed: `text`, the notice's own
// words, first, then on a line of its own the file's base name and what the system said of it.
// Nothing at all when `text` is empty.
inline bool ToldOf(const std::vector<std::string>& seen, const std::string& text,
                   const std::string& file) {
  if (text.empty()) return seen.empty();
  const std::string name = file.substr(file.rfind('/') + 1);
  return seen.size() == 1 && seen[0].starts_with(Notice(text.c_str()) + "\n" + name);
}

// What a NoticeLog holds after one operation that tells `text`, or nothing when it is empty.
inline std::vector<std::string> Told(const std::string& text) {
  if (text.empty()) return {};
  return {Notice(text.c_str())};
}
