/*
 * Splits a path text into a start and a list of components by taking pieces off the front of a
 * view. Parse does this for both entry points: it settles the start first, then collects what
 * TakeComponent yields. ParseDosFolder returns that result as it is, while ParseDosPath adds the
 * checks that a file is named. Bad texts leave through BadName, which does not return.
 */
#include "platform/dos_path.h"

#include "platform/ascii.h"
#include "platform/failure.h"

namespace quorvane {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

[[noreturn]] void BadName(std::string_view text, const char* why) {
  Fail(FailureKind::kOther, "bad file name " + std::string(text) + ": " + why);
}

// The next component of `rest` (up to a separator or the end), taken off `rest` with the
// separator after it.
std::string_view TakeComponent(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  std::string_view component = rest.substr(0, end);
  // The separator goes too, so "a\b" leaves "b"; at the end of the text there is none, and
  // removing one more than the size would be undefined.
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return component;
}

}  // namespace

char DriveLetterOf(std::string_view text) {
  if (text.size() < 2 || !IsAsciiLetter(text[0]) || text[1] != ':') return 0;
  return UpperCaseLetter(text[0]);
}

namespace {

// The start and the components of `text`, checked only as far as every text must be.
DosPath Parse(std::string_view text, UncShares unc) {
  if (text.find('\0') != std::string_view::npos) BadName(text, "holds a NUL byte");

  DosPath path;
  std::string_view rest = text;
  if (const char letter = DriveLetterOf(text); letter != 0) {
    path.start = DosPath::Start::kDrive;
    path.drive = letter;
    rest.remove_prefix(2);
  } else if (unc == UncShares::kYes && text.size() >= 2 && IsSeparator(text[0]) &&
             IsSeparator(text[1])) {
    path.start = DosPath::Start::kUncShare;
    rest.remove_prefix(2);
    path.server = TakeComponent(rest);
    path.share = TakeComponent(rest);
    if (path.server.empty() || path.share.empty()) BadName(text, "no server or share");
  } else if (!text.empty() && IsSeparator(text[0])) {
    // The separator stays in `rest`: the loop below reads it as an empty component and skips it.
    path.start = DosPath::Start::kRoot;
  }

  while (!rest.empty()) {
    std::string_view component = TakeComponent(rest);
    if (!component.empty()) path.components.emplace_back(component);
  }
  return path;
}

}  // namespace

DosPath ParseDosPath(std::string_view text, UncShares unc) {
  if (text.empty()) BadName(text, "empty");
  // Checked on the text because Parse drops the evidence: "a\" and "a" give the same components.
  // back() needs the empty text ruled out first.
  if (IsSeparator(text.back())) BadName(text, "ends in a separator");

  DosPath path = Parse(text, unc);
  if (path.components.empty()) BadName(text, "no file named");
  const std::string& last = path.components.back();
  if (last == "." || last == "..") BadName(text, "names a directory, not a file");
  return path;
}

DosPath ParseDosFolder(std::string_view text, UncShares unc) { return Parse(text, unc); }

}  // namespace quorvane
