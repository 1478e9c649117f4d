// How a text file the BBS or the sysop wrote was saved, from its first bytes: the two
// mistakes an editor of today makes with a DOS file, line ends without CR and a
// byte-order mark in front. Either turns the file into something else for a run (one long
// line, or a name with three bytes more), so each is a problem even where the run itself
// would go on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_paths.h"

namespace quorvane {

// A byte-order mark: of which encoding, its bytes, and how the listing names it.
enum class MarkKind { kUtf8, kUtf16, kUtf32 };
struct Mark {
  MarkKind kind;
  std::string_view bytes;
  std::string_view name;  // "a UTF-8 byte-order mark (EF BB BF)"
};

// The mark at the start of a file, if any.
std::optional<Mark> LeadingMark(std::string_view head);

// Whether a file's lines end in LF without the CR before it, judged from the lines in
// `head` before any Ctrl-Z: a LF that no CR stands right before.
bool HasLfWithoutCr(std::string_view head);

// The problems of one file: `name` as the lines name it ("Quorvane.cfg", "the template of
// line 10 (WelcomeAnsiTemplate)"), `key` the path it concerns, `mark_effect` what a mark
// at its start does ("which would show in every bulletin").
std::vector<Finding> FormProblems(const std::string& name, const std::string& key,
                                  std::string_view head, const std::string& mark_effect);

}  // namespace quorvane
