#include "events/notices.h"

#include <string>
#include <string_view>

#include "common/caller_text.h"
#include "common/lines.h"
#include "common/texts.h"

namespace quorvane {
namespace {

// What stands around a field's label: in ANSI a 12-column move, the label in yellow and
// the value in white; in the plain notice 12 spaces and nothing else.
struct FieldForm {
  std::string_view before_label;
  std::string_view before_value;
};

constexpr FieldForm kAnsiFields{"\x1b[12C\x1b[33m", "\x1b[37m"};
constexpr FieldForm kPlainFields{"            ", ""};  // 12 spaces

// The nine field lines, User Number to User Baud Rate, shared by both notices. The
// password is never known here; its line always shows the mask.
void NoticeFieldLines(LineBuilder& out, const NoticeValues& v, const FieldForm& f) {
  out.Line(f.before_label, "User Number:  ", f.before_value, SafeText(v.UserNumber));
  out.Line(f.before_label, "User Name:    ", f.before_value, SafeText(v.Name));
  out.Line(f.before_label, "User Alias:   ", f.before_value, SafeText(v.Alias));
  out.Line(f.before_label, "User Password: ", f.before_value, "********");
  out.Line(f.before_label, "User Birthdate: ", f.before_value, SafeText(v.Birthdate));
  out.Line(f.before_label, "User Security Level: ", f.before_value, NumberText(v.SecurityLevel));
  out.Line(f.before_label, "User Phone Number: ", f.before_value, SafeText(v.PhoneNumber));
  out.Line(f.before_label, "Calling From: ", f.before_value, SafeText(v.From));
  out.Line(f.before_label, "User Baud Rate: ", f.before_value, SafeText(v.BaudRate));
}

std::string Rule(size_t width) { return Repeat('\xCD', width); }

}  // namespace

// The date and the time are each read from the clock as their own line is written.
std::string NewUserNoticeAnsi(const NoticeValues& values, Clock& clock) {
  LineBuilder out;
  out.Line("\x1b[?7h\x1b[40m\x1b[2J\x1b[40m");
  out.Line("\x1b[0;1;30m", kShortCreditText, "\x1b[36CQuorvane ver ", kVersionText);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[12C\x1b[1;36mThe Following User is a New User on  ", values.BbsName);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[12C\x1b[1;33mDate on: \x1b[37m", SystemDateText(clock.Now()));
  out.Line("\x1b[12C\x1b[33mTime of Call: \x1b[37m", SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kAnsiFields);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[1;37m@MORE@");
  out.Line("\x1b[0m\x1b[255D");
  return out.text();
}

std::string NewUserNoticePlain(const NoticeValues& values, Clock& clock) {
  LineBuilder out;
  out.Line(kShortCreditText, Repeat(' ', 36), "Quorvane ver ", kVersionText);
  out.Line(Rule(78));
  out.Line(Repeat(' ', 12), "The Following User is a New User on  ", values.BbsName);
  out.Line(Rule(78));
  out.Line(Repeat(' ', 12), "Date on: ", SystemDateText(clock.Now()));
  out.Line(Repeat(' ', 12), "Time of Call: ", SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kPlainFields);
  out.Line(Rule(78));
  out.Line(Rule(78));
  out.Line("@MORE@");
  return out.text();
}

// Unlike the new-user notice this one does not clear the screen, so it reads on below
// whatever notice came before it.
std::string DropCarrierNoticeAnsi(const NoticeValues& values, Clock& clock) {
  LineBuilder out;
  out.Line("\x1b[?7h\x1b[255D\x1b[40m");
  out.Line("\x1b[0;1;30m", kShortCreditText, "\x1b[36CQuorvane ver ", kVersionText);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[12C\x1b[1;36mThe Following User Has Dropped Carrier on ", values.BbsName);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[12C\x1b[1;33mDate on:  \x1b[37m", SystemDateText(clock.Now()));
  out.Line("\x1b[12C\x1b[33mTime on:    \x1b[37m", SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kAnsiFields);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[1;37m@MORE@");
  out.Line("\x1b[0m\x1b[255D");
  return out.text();
}

// The plain dropped-carrier notice has its own header gap (34 spaces) and 77-wide rules.
std::string DropCarrierNoticePlain(const NoticeValues& values, Clock& clock) {
  LineBuilder out;
  out.Line(kShortCreditText, Repeat(' ', 34), "Quorvane ver ", kVersionText);
  out.Line(Rule(77));
  out.Line(Repeat(' ', 12), "The Following User Has Dropped Carrier on ", values.BbsName);
  out.Line(Rule(77));
  out.Line(Repeat(' ', 12), "Date on:  ", SystemDateText(clock.Now()));
  out.Line(Repeat(' ', 12), "Time on:  ", SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kPlainFields);
  out.Line(Rule(77));
  out.Line(Rule(77));
  out.Line("@MORE@");
  return out.text();
}

}  // namespace quorvane
