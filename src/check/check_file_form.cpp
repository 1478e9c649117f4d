#include "check/check_file_form.h"

#include "platform/ascii.h"

namespace quorvane {

std::optional<Mark> LeadingMark(std::string_view head) {
  static const Mark kMarks[] = {
      // UTF-32 first: its little-endian mark begins like UTF-16's.
      {MarkKind::kUtf32, std::string_view("\xFF\xFE\x00\x00", 4),
       "a UTF-32 byte-order mark (FF FE 00 00)"},
      {MarkKind::kUtf32, std::string_view("\x00\x00\xFE\xFF", 4),
       "a UTF-32 byte-order mark (00 00 FE FF)"},
      {MarkKind::kUtf8, "\xEF\xBB\xBF", "a UTF-8 byte-order mark (EF BB BF)"},
      {MarkKind::kUtf16, "\xFF\xFE", "a UTF-16 byte-order mark (FF FE)"},
      {MarkKind::kUtf16, "\xFE\xFF", "a UTF-16 byte-order mark (FE FF)"},
  };
  for (const Mark& mark : kMarks) {
    if (head.substr(0, mark.bytes.size()) == mark.bytes) return mark;
  }
  return std::nullopt;
}

bool HasLfWithoutCr(std::string_view head) {
  const size_t end = head.find(kCtrlZ);
  if (end != std::string_view::npos) head = head.substr(0, end);
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
  }
  return false;
}

std::vector<Finding> FormProblems(const std::string& name, const std::string& key,
                                  std::string_view head, const std::string& mark_effect) {
  std::vector<Finding> problems;
  const std::optional<Mark> mark = LeadingMark(head);
  // A file of 16 or 32 bits a character has a NUL between every CR and LF: its mark says
  // all there is to say.
  const bool wide = mark && mark->kind != MarkKind::kUtf8;
  // The line ends come first and under the file's own key: with LF alone a file is one
  // long line, so what its count of lines would say follows from them.
  if (!wide && HasLfWithoutCr(head)) {
    problems.push_back({key, name + " has LF line ends without CR: save it with CR LF (DOS) line "
                                    "ends, for instance with unix2dos"});
  }
  if (mark) {
    problems.push_back({key + " (its start)", name + " starts with " + std::string(mark->name) +
                                                  ", " + mark_effect +
                                                  ": save it without the byte-order mark"});
  }
  return problems;
}

}  // namespace quorvane
