/*
 * Keeps one table that describes the configuration lines and answers questions from it.
 * ReadBulletinConfig walks the table and stores each line it reads through the row's member
 * pointer. The lookup functions search the same rows, or index them by line number, and return
 * references into the table, which lasts as long as the program. Reading and indexing both rely on
 * the rows standing in line order, which is checked at compile time.
 */
#include "inputs/bulletin_config.h"

#include <array>

#include "common/line_reader.h"
#include "common/texts.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace quorvane {
namespace {

using B = Bulletin;
using E = EventKind;
using K = ConfigKind;
using R = Rendering;
using C = BulletinConfig;
// Short names for the positional columns below: kNone leaves a bulletin, event or rendering empty,
// and the two pairs of bools spell out may_be_none and needs_separator.
constexpr std::nullopt_t kNone = std::nullopt;
constexpr bool kMayBeNone = true;
constexpr bool kNotNone = false;
constexpr bool kSeparator = true;
constexpr bool kNoSeparator = false;

// The layout of Quorvane.cfg.
constexpr std::array<ConfigLine, kConfigLineCount> kLines = {{
    {1, "BbsName", "name of the BBS, shown on every screen", K::kText, &C::BbsName, kNone, kNone,
     kNone, kNotNone, kNoSeparator},
    {2, "(unused)", "read and not used", K::kUnused, &C::Unused2, kNone, kNone, kNone, kNotNone,
     kNoSeparator},
    {3, "ScreenDir", "folder of the screens and notices", K::kFolder, &C::ScreenDir, kNone, kNone,
     kNone, kNotNone, kSeparator},
    {4, "LogDir", "folder of the BBS's callers.log", K::kFolder, &C::LogDir, kNone, kNone, kNone,
     kNotNone, kSeparator},
    {5, "LtcBaseName", "base name of the last-ten-callers bulletin", K::kBaseName, &C::LtcBaseName,
     B::kLastTenCallers, kNone, kNone, kNotNone, kNoSeparator},
    {6, "LtcAnsiFlag", "last ten callers in ANSI (.ans)", K::kSwitch, &C::LtcAnsiFlag,
     B::kLastTenCallers, kNone, R::kAnsi, kNotNone, kNoSeparator},
    {7, "LtcAsciiFlag", "last ten callers in plain text (.bbs)", K::kSwitch, &C::LtcAsciiFlag,
     B::kLastTenCallers, kNone, R::kPlain, kNotNone, kNoSeparator},
    {8, "LtcRipFlag", "last ten callers in RIPscrip (.rip)", K::kSwitch, &C::LtcRipFlag,
     B::kLastTenCallers, kNone, R::kRip, kNotNone, kNoSeparator},
    {9, "NotifyBaseName", "base name of the sysop's notice files", K::kBaseName, &C::NotifyBaseName,
     B::kNotices, kNone, kNone, kNotNone, kNoSeparator},
    {10, "WelcomeAnsiTemplate", "welcome screen for new users, ANSI", K::kTemplate,
     &C::WelcomeAnsiTemplate, kNone, E::kNewUser, R::kAnsi, kMayBeNone, kNoSeparator},
    {11, "WelcomeAsciiTemplate", "welcome screen for new users, plain", K::kTemplate,
     &C::WelcomeAsciiTemplate, kNone, E::kNewUser, R::kPlain, kMayBeNone, kNoSeparator},
    {12, "WelcomeRipTemplate", "welcome screen for new users, RIPscrip", K::kTemplate,
     &C::WelcomeRipTemplate, kNone, E::kNewUser, R::kRip, kMayBeNone, kNoSeparator},
    {13, "DropAnsiTemplate", "dropped-carrier screen, ANSI", K::kTemplate, &C::DropAnsiTemplate,
     kNone, E::kDropCarrier, R::kAnsi, kMayBeNone, kNoSeparator},
    {14, "DropAsciiTemplate", "dropped-carrier screen, plain", K::kTemplate, &C::DropAsciiTemplate,
     kNone, E::kDropCarrier, R::kPlain, kMayBeNone, kNoSeparator},
    {15, "DropRipTemplate", "dropped-carrier screen, RIPscrip", K::kTemplate, &C::DropRipTemplate,
     kNone, E::kDropCarrier, R::kRip, kMayBeNone, kNoSeparator},
    {16, "ExcludeFlag", "keep the callers in Qvexclud.txt out", K::kSwitch, &C::ExcludeFlag, kNone,
     kNone, kNone, kNotNone, kNoSeparator},
    {17, "AliasFlag", "show callers by their alias", K::kSwitch, &C::AliasFlag, kNone, kNone, kNone,
     kNotNone, kNoSeparator},
    {18, "LtnuBaseName", "base name of the last-ten-new-users bulletin", K::kBaseName,
     &C::LtnuBaseName, B::kLastTenNewUsers, kNone, kNone, kMayBeNone, kNoSeparator},
    {19, "LtnuAnsiFlag", "last ten new users in ANSI (.ans)", K::kSwitch, &C::LtnuAnsiFlag,
     B::kLastTenNewUsers, kNone, R::kAnsi, kNotNone, kNoSeparator},
    {20, "LtnuAsciiFlag", "last ten new users in plain text (.bbs)", K::kSwitch, &C::LtnuAsciiFlag,
     B::kLastTenNewUsers, kNone, R::kPlain, kNotNone, kNoSeparator},
    {21, "LtnuRipFlag", "last ten new users in RIPscrip (.rip)", K::kSwitch, &C::LtnuRipFlag,
     B::kLastTenNewUsers, kNone, R::kRip, kNotNone, kNoSeparator},
}};

// A missing row fails even at the end of the table, since the array's last element is then
// zero-filled and its line is 0, not 21.
constexpr bool LinesInOrder() {
  for (int n = 0; n < kConfigLineCount; ++n) {
    if (kLines[static_cast<size_t>(n)].line != n + 1) return false;
  }
  return true;
}
static_assert(LinesInOrder(), "the table lists lines 1-21 in order");

// The one line that matches; the table holds exactly one for every question asked of it.
template <typename Match>
const ConfigLine& Find(Match match) {
  for (const ConfigLine& line : kLines) {
    if (match(line)) return line;
  }
  Fail(FailureKind::kOther, "Quorvane.cfg has no such line");
}

}  // namespace

std::span<const ConfigLine> ConfigTable() { return kLines; }

const ConfigLine& ConfigLineAt(int line) {
  if (line < 1 || line > kConfigLineCount) Fail(FailureKind::kOther, "Quorvane.cfg has 21 lines");
  return kLines[static_cast<size_t>(line - 1)];
}

const ConfigLine& SwitchLine(Bulletin bulletin, Rendering rendering) {
  return Find([&](const ConfigLine& l) {
    return l.kind == ConfigKind::kSwitch && l.bulletin == bulletin && l.rendering == rendering;
  });
}

const ConfigLine& BaseNameLine(Bulletin bulletin) {
  return Find([&](const ConfigLine& l) {
    return l.kind == ConfigKind::kBaseName && l.bulletin == bulletin;
  });
}

const ConfigLine& TemplateLine(EventKind kind, Rendering rendering) {
  return Find([&](const ConfigLine& l) {
    return l.kind == ConfigKind::kTemplate && l.event == kind && l.rendering == rendering;
  });
}

// Compares member pointers, not values, so it needs no configuration at hand. Each field fills one
// row, which makes the match unique.
const ConfigLine& LineOf(std::string BulletinConfig::*field) {
  return Find([&](const ConfigLine& l) { return l.field == field; });
}

bool SaysNone(const ConfigLine& line, std::string_view value) {
  return line.may_be_none && IsNone(value);
}

std::string LineLabel(const ConfigLine& line) {
  return "line " + std::to_string(line.line) + " (" + std::string(line.name) + ")";
}

BulletinConfig ReadBulletinConfig(FileSystem& fs) {
  const std::string name(kConfigFileName);
  LineReader reader(InputFile(fs, name), name);
  BulletinConfig config;
  for (const ConfigLine& line : kLines) config.*line.field = reader.ReadLine();
  reader.Close();
  return config;
}

}  // namespace quorvane
