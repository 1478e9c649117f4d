// Writes a large callers.log in the BBS's entry layout, for the benchmark of the log scan.
//
//   bench_gen DIR SIZE [--single-line]
//
// SIZE is a byte count with an optional K, M or G suffix (powers of 1024). Writes
// DIR/LOGS/callers.log (about SIZE bytes), DIR/Tribbs.sys (the run's caller) and
// DIR/expected.txt (what the scan must find, as key=value lines). DIR and DIR/LOGS must
// exist.
//
// The log spans many days of many callers, new users, failed passwords and dropped
// carriers, and ends today (the local date) with the run's caller's last call. The
// run's caller has entries spread through the earlier days, under the name and the
// alias, and several today. Trap lines are mixed in: NUL bytes inside lines (also inside
// one of the caller's log-on lines of today), lone LFs inside lines, carrier lines with
// thousands of spaces, carrier lines that do not stand right before the separator,
// "NEW USER" in columns 5-12 of a known caller's line, callers whose names begin with
// the caller's, and long lines that cross the reading blocks.
//
// With --single-line every line end is a lone LF, so the whole file is one line without
// CR: the scan finds no log-on line at all.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kCallerName = "KEN OYELARAN";
constexpr std::string_view kCallerAlias = "KENNY O";

const char* const kFirstNames[] = {
    "JOHN",  "JANE",   "MARGARET", "DAVE",  "LUIS",  "GORDON", "ED",    "TOM",
    "ROSA",  "KEN",    "ANNA",     "PETER", "SUSAN", "MIKE",   "LINDA", "CARL",
    "NORA",  "FRANK",  "HELEN",    "OSCAR", "PAULA", "RAY",    "TINA",  "VICTOR",
    "WENDY", "ALBERT", "BETTY",    "CHRIS", "DORIS", "EARL",   "FAY",   "GREG"};
const char* const kLastNames[] = {"DOE",      "ROE",     "HOLLIS",  "KRAMER", "ORTEGA",  "PIKE",
                                  "MARSHALL", "BECKETT", "DELGADO", "SMITH",  "NGUYEN",  "MILLER",
                                  "JOHANSEN", "COOPER",  "LAMBERT", "QUINN",  "FISCHER", "OKAFOR",
                                  "BRANDT",   "MORENO",  "SATO",    "WALSH",  "YATES",   "ZIMMER"};
const char* const kActivities[] = {
    "   Read mail, 2 messages",
    "   Read mail, 14 messages",
    "   Posted a message in GENERAL",
    "   Download completed: CEDARGAM.ZIP",
    "   Upload completed: PKZ204G.EXE",
    "   Played door game: LORD",
    "   Paged the sysop",
    "   Changed terminal settings",
    "   Searched files for \"modem\"",
    "   Viewed bulletin 3",
    "   Joined conference 2 (Programming)",
};
const char* const kSpeeds[] = {"300", "1200", "2400", "9600", "14400", "28800"};

struct Caller {
  std::string name;
  std::string alias;
};

// One of the run's caller's entries of today, as the scan reads it.
struct CallerEntry {
  bool new_user;
  bool dropped;  // the carrier line right before the separator
  int count;     // the number in columns 9-12 of the count line; 0 when it holds none
  int failed_passwords;
};

class Generator {
 public:
  Generator(std::FILE* out, const char* eol) : out_(out), eol_(eol) {}
  ~Generator() { Flush(); }

  std::uint64_t written() const { return written_ + buffer_.size(); }

  void Line(std::string_view text) {
    buffer_.append(text);
    buffer_.append(eol_);
    if (buffer_.size() >= (1u << 20)) Flush();
  }

  void Flush() {
    if (buffer_.empty()) return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
      std::perror("bench_gen: write");
      std::exit(1);
    }
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  std::FILE* out_;
  const char* eol_;
  std::string buffer_;
  std::uint64_t written_ = 0;
};

std::string Two(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string LogDate(const std::tm& day) {
  return Two(day.tm_mon + 1) + "/" + Two(day.tm_mday) + "/" + Two(day.tm_year);
}

std::string Time(int minutes) { return Two(minutes / 60 % 24) + ":" + Two(minutes % 60); }

// "Caller #" fills columns 1-8, so the four columns from 9 on carry the number.
std::string CountLine(int count) {
  char text[32];
  if (count == 0) return "Caller #     today";
  std::snprintf(text, sizeof text, "Caller #%4d today", count % 10000);
  return text;
}

const std::string kSeparator(40, '*');

class LogWriter {
 public:
  LogWriter(Generator& gen, std::uint32_t seed) : gen_(gen), rng_(seed) {
    for (const char* first : kFirstNames) {
      for (const char* last : kLastNames) {
        Caller c{std::string(first) + " " + last, ""};
        if (Chance(30))
          c.alias = std::string(first).substr(0, 3) + last[0] + std::to_string(Pick(99));
        callers_.push_back(c);
      }
    }
    // Names that begin with the caller's name or alias.
    callers_.push_back({std::string(kCallerName) + " JR", ""});
    callers_.push_back({std::string(kCallerName) + "X", ""});
    callers_.push_back({std::string(kCallerAlias) + "NE", ""});
  }

  // Whether to put in a trap line, at a rate of one in `per` chances.
  bool Chance(int per) { return std::uniform_int_distribution<int>(0, per - 1)(rng_) == 0; }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Another caller's entry. `count` is the call number of the day.
  void OtherEntry(const std::string& date, int minutes, int count) {
    const Caller& c = callers_[Pick(static_cast<int>(callers_.size()))];
    const std::string& name = (!c.alias.empty() && Chance(3)) ? c.alias : c.name;
    std::string logon = name + " logged on at " + date + " " + Time(minutes) + " (node " +
                        std::to_string(1 + Pick(4)) + ")";
    if (Chance(5000)) logon.insert(logon.size() / 2, 1, '\0');
    gen_.Line(logon);
    const int kind = Pick(100);
    if (kind < 4) {
      // Three failed passwords: no passed-over line, a count line without a number.
      for (int i = 0; i < 3; ++i) gen_.Line("   Incorrect password attempt:");
      gen_.Line(CountLine(0));
      gen_.Line("   Hung up after three bad passwords");
      gen_.Line(kSeparator);
      return;
    }
    if (kind < 10) gen_.Line("   Incorrect password attempt:");
    gen_.Line(std::string("   Connected at ") + kSpeeds[Pick(6)] + " bps");
    if (kind >= 10 && kind < 16) {
      gen_.Line("    NEW USER application completed");
      gen_.Line("   Security level 10 assigned");
    }
    gen_.Line(CountLine(count));
    Activities(kind);
    if (kind >= 16 && kind < 26) {
      gen_.Line(Chance(20) ? "   LOSS OF CARRIER DETECTED!" + std::string(3000 + Pick(5000), ' ')
                           : "   LOSS OF CARRIER DETECTED!");
    } else {
      gen_.Line("   Logged off at " + Time(minutes + 5 + Pick(40)));
    }
    gen_.Line(kSeparator);
  }

  // The lines between the count line and the last line of an entry.
  void Activities(int kind) {
    const int n = Pick(5);
    for (int i = 0; i < n; ++i) gen_.Line(kActivities[Pick(11)]);
    if (Chance(400)) gen_.Line("    NEW USER list viewed");
    if (Chance(300)) gen_.Line("   Message text: line one\nline two\nline three");
    if (Chance(2000)) gen_.Line(std::string("   Upload aborted: NOISE.ZIP\0\0\0 (line noise)", 44));
    if (Chance(500) && kind >= 26) {
      gen_.Line("   LOSS OF CARRIER DETECTED!");
      gen_.Line("   Carrier came back, call resumed");
    }
    if (Chance(200000)) {
      // A capture of a chat: one line longer than a reading block.
      std::string chat = "   Chat capture: ";
      const size_t length = 300000 + static_cast<size_t>(Pick(700000));
      while (chat.size() < length) chat += "hello sysop, are you there? ";
      gen_.Line(chat);
    }
  }

  // One of the run's caller's entries; returns what the scan reads of it.
  CallerEntry OwnEntry(const std::string& who, const std::string& date, int minutes, int count,
                       int shape) {
    gen_.Line(who + " logged on at " + date + " " + Time(minutes) + " (node 1)");
    CallerEntry e{false, false, count, 0};
    switch (shape) {
      case 0:  // a known caller's call
        gen_.Line("   Connected at 14400 bps");
        gen_.Line(CountLine(count));
        Activities(30);
        gen_.Line("   Logged off at " + Time(minutes + 20));
        break;
      case 1:  // three failed passwords, no number
        for (int i = 0; i < 3; ++i) gen_.Line("   Incorrect password attempt:");
        gen_.Line(CountLine(0));
        gen_.Line("   Hung up after three bad passwords");
        e.failed_passwords = 3;
        e.count = 0;
        break;
      case 2:  // one failed password, a carrier line with many spaces before the separator
        gen_.Line("   Incorrect password attempt:");
        gen_.Line("   Connected at 14400 bps");
        gen_.Line(CountLine(count));
        gen_.Line("   Download started: CEDARGAM.ZIP");
        gen_.Line("   LOSS OF CARRIER DETECTED!" + std::string(4000, ' '));
        e.failed_passwords = 1;
        e.dropped = true;
        break;
      case 3:  // a carrier line that does not stand right before the separator
        gen_.Line("   Connected at 14400 bps");
        gen_.Line(CountLine(count));
        gen_.Line("   LOSS OF CARRIER DETECTED!");
        gen_.Line("   Carrier came back, call resumed");
        gen_.Line("   Logged off at " + Time(minutes + 20));
        break;
      default:  // the call that has just ended: dropped carrier
        gen_.Line("   Connected at 14400 bps");
        gen_.Line(CountLine(count));
        gen_.Line("   Download started: CEDARGAM.ZIP");
        gen_.Line("   LOSS OF CARRIER DETECTED!");
        e.dropped = true;
        break;
    }
    gen_.Line(kSeparator);
    return e;
  }

 private:
  Generator& gen_;
  std::mt19937 rng_;
  std::vector<Caller> callers_;
};

std::uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  std::uint64_t n = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'K':
    case 'k':
      return n << 10;
    case 'M':
    case 'm':
      return n << 20;
    case 'G':
    case 'g':
      return n << 30;
    default:
      return n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_gen DIR SIZE [--single-line]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::uint64_t target = ParseSize(argv[2]);
  const bool single_line = argc > 3 && std::string(argv[3]) == "--single-line";

  std::FILE* out = std::fopen((dir + "/LOGS/callers.log").c_str(), "wb");
  if (out == nullptr) {
    std::perror("bench_gen: callers.log");
    return 1;
  }
  std::vector<CallerEntry> today_entries;
  std::uint64_t size = 0;
  std::string today;
  {
    Generator gen(out, single_line ? "\n" : "\r\n");
    LogWriter log(gen, 1994);

    // About 300 calls a day of about 250 bytes each; the days end today. Each earlier day
    // takes its share of the bytes still to write, so the log ends near SIZE.
    constexpr int kCallsPerDay = 300;
    const std::uint64_t days = std::max<std::uint64_t>(1, target / (kCallsPerDay * 250));
    const std::time_t now = std::time(nullptr);
    std::tm day = *std::localtime(&now);
    today = LogDate(day);
    day.tm_mday -= static_cast<int>(days);
    day.tm_hour = 12;
    std::mktime(&day);

    std::uint64_t calls_written = 0;
    for (std::uint64_t left = days; left > 0; --left) {
      const std::string date = LogDate(day);
      const std::uint64_t per_call = calls_written == 0 ? 250 : gen.written() / calls_written;
      const std::uint64_t share =
          gen.written() < target ? (target - gen.written()) / (left + 1) : 0;
      const int calls = static_cast<int>(std::clamp<std::uint64_t>(share / per_call, 1, 9000));
      for (int call = 1; call <= calls; ++call) {
        const int minutes = call * 1440 / (calls + 1);
        if (log.Chance(600)) {
          const std::string who(log.Chance(2) ? kCallerName : kCallerAlias);
          log.OwnEntry(who, date, minutes, call, log.Pick(4));
        } else {
          log.OtherEntry(date, minutes, call);
        }
      }
      calls_written += static_cast<std::uint64_t>(calls);
      ++day.tm_mday;
      std::mktime(&day);
    }

    // Today: the caller calls five times; the fifth call is the one that just ended.
    const int calls = kCallsPerDay;
    const std::string name(kCallerName);
    const std::string alias(kCallerAlias);
    const std::string alias_with_nul = alias.substr(0, 3) + std::string(1, '\0') + alias.substr(3);
    for (int call = 1; call <= calls; ++call) {
      const int minutes = call * 1000 / (calls + 1);
      if (call == calls / 5) {
        today_entries.push_back(log.OwnEntry(name, today, minutes, call, 0));
      } else if (call == calls / 2) {
        today_entries.push_back(log.OwnEntry(name, today, minutes, call, 1));
      } else if (call == 2 * calls / 3) {
        today_entries.push_back(log.OwnEntry(alias_with_nul, today, minutes, call, 2));
      } else if (call == 3 * calls / 4) {
        today_entries.push_back(log.OwnEntry(alias, today, minutes, call, 3));
      } else if (call == calls) {
        today_entries.push_back(log.OwnEntry(name, today, minutes, call, 4));
      } else {
        log.OtherEntry(today, minutes, call);
      }
    }
    gen.Flush();
    size = gen.written();
  }
  if (std::fclose(out) != 0) {
    std::perror("bench_gen: callers.log");
    return 1;
  }

  // The run's caller's drop file.
  std::FILE* drop = std::fopen((dir + "/Tribbs.sys").c_str(), "wb");
  const std::string drop_lines[19] = {"215",
                                      std::string(kCallerName),
                                      "OKAPI",
                                      "30",
                                      "Y",
                                      "N",
                                      "60",
                                      "503-555-0199",
                                      "SALEM, OR",
                                      "08/30/72",
                                      "1",
                                      "1",
                                      "14400",
                                      "38400",
                                      "Y",
                                      "N",
                                      "12/21/26",
                                      "1",
                                      std::string(kCallerAlias)};
  for (const std::string& line : drop_lines) std::fprintf(drop, "%s\r\n", line.c_str());
  std::fclose(drop);

  // What the scan must find: the flags of the last entry, the highest count raised by
  // one for each entry without a number once the total is above 0 (three failed
  // passwords excepted).
  std::int64_t total = 0;
  for (const CallerEntry& e : today_entries) {
    if (e.count == 0 && total > 0 && e.failed_passwords != 3) ++total;
    total = std::max<std::int64_t>(total, e.count);
  }
  std::FILE* expected = std::fopen((dir + "/expected.txt").c_str(), "wb");
  std::fprintf(expected, "date=%s\nlog_bytes=%llu\n", today.c_str(),
               static_cast<unsigned long long>(size));
  if (single_line) {
    std::fprintf(expected, "found=0\n");
  } else {
    std::fprintf(expected, "found=1\nnew=%s\ndrop=%s\ncaller_calls=%zu\ntotal_calls=%lld\n",
                 today_entries.back().new_user ? "Y" : "N",
                 today_entries.back().dropped ? "Y" : "N", today_entries.size(),
                 static_cast<long long>(total));
  }
  std::fclose(expected);
  return 0;
}
