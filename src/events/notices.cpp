#include "events/notices.h"

#include <string>
#include <string_view>

#include "common/caller_text.h"
#include "common/lines.h"
#include "common/texts.h"

namespace quorvane {
namespace {

// What differs between the two notices; everything else they share line for line.
struct NoticeForm {
  std::string_view ansi_opening;  // the ANSI notice's first line
  std::string_view title;         // then BbsName
  std::string_view ansi_date_label;
  std::string_view ansi_time_label;
  std::string_view ascii_date_label;
  std::string_view ascii_time_label;
  size_t ascii_header_gap;  // spaces between the credit and "Quorvane ver "
  size_t plain_rule_width;  // every rule of the plain notice; the ANSI rules are 78
};

constexpr NoticeForm kNewUserForm{"\x1b[?7h\x1b[40m\x1b[2J\x1b[40m",  // clears the screen
                                  "The Following User is a New User on  ",
                                  "Date on: ",
                                  "Time of Call: ",
                                  "Date on: ",
                                  "Time of Call: ",
                                  36,
                                  78};

// Unlike the new-user notice this one does not clear the screen, so it reads on below
// whatever notice came before it.
constexpr NoticeForm kDropCarrierForm{"\x1b[?7h\x1b[255D\x1b[40m",
                                      "The Following User Has Dropped Carrier on ",
                                      "Date on:  ",
                                      "Time on:    ",
                                      "Date on:  ",
                                      "Time on:  ",
                                      34,
                                      77};

const NoticeForm& FormOf(EventKind kind) {
  return kind == EventKind::kNewUser ? kNewUserForm : kDropCarrierForm;
}

constexpr size_t kAnsiRuleWidth = 78;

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

}  // namespace

// The date and the time are each read from the clock as their own line is written.
std::string AnsiNotice(EventKind kind, const NoticeValues& values, Clock& clock) {
  const NoticeForm& form = FormOf(kind);
  LineBuilder out;
  out.Line(form.ansi_opening);
  out.Line("\x1b[0;1;30m", kShortCreditText, "\x1b[36CQuorvane ver ", kVersionText);
  out.Line("\x1b[0;34m", Rule(kAnsiRuleWidth));
  out.Line("\x1b[12C\x1b[1;36m", form.title, values.BbsName);
  out.Line("\x1b[0;34m", Rule(kAnsiRuleWidth));
  out.Line("\x1b[12C\x1b[1;33m", form.ansi_date_label, "\x1b[37m", SystemDateText(clock.Now()));
  out.Line("\x1b[12C\x1b[33m", form.ansi_time_label, "\x1b[37m", SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kAnsiFields);
  out.Line("\x1b[0;34m", Rule(kAnsiRuleWidth));
  out.Line("\x1b[0;34m", Rule(kAnsiRuleWidth));
  out.Line("\x1b[1;37m@MORE@");
  out.Line("\x1b[0m\x1b[255D");
  return out.text();
}

std::string PlainNotice(EventKind kind, const NoticeValues& values, Clock& clock) {
  const NoticeForm& form = FormOf(kind);
  LineBuilder out;
  out.Line(kShortCreditText, Repeat(' ', form.ascii_header_gap), "Quorvane ver ", kVersionText);
  out.Line(Rule(form.plain_rule_width));
  out.Line(Repeat(' ', 12), form.title, values.BbsName);
  out.Line(Rule(form.plain_rule_width));
  out.Line(Repeat(' ', 12), form.ascii_date_label, SystemDateText(clock.Now()));
  out.Line(Repeat(' ', 12), form.ascii_time_label, SystemTimeText(clock.Now()));
  NoticeFieldLines(out, values, kPlainFields);
  out.Line(Rule(form.plain_rule_width));
  out.Line(Rule(form.plain_rule_width));
  out.Line("@MORE@");
  return out.text();
}

}  // namespace quorvane
