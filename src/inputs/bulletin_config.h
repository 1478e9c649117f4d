// The sysop's configuration, Quorvane.cfg: 21 lines, each value the whole line.
#pragma once

#include <string>

namespace quorvane {

class FileSystem;

struct BulletinConfig {
  std::string BbsName;               // line 1
  std::string Unused2;               // line 2, read and not used
  std::string ScreenDir;             // line 3, carries its own trailing separator
  std::string LogDir;                // line 4, likewise
  std::string LtcBaseName;           // line 5
  std::string LtcAnsiFlag;           // line 6
  std::string LtcAsciiFlag;          // line 7
  std::string LtcRipFlag;            // line 8
  std::string NotifyBaseName;        // line 9
  std::string WelcomeAnsiTemplate;   // line 10
  std::string WelcomeAsciiTemplate;  // line 11
  std::string WelcomeRipTemplate;    // line 12
  std::string DropAnsiTemplate;      // line 13
  std::string DropAsciiTemplate;     // line 14
  std::string DropRipTemplate;       // line 15
  std::string ExcludeFlag;           // line 16
  std::string AliasFlag;             // line 17
  std::string LtnuBaseName;          // line 18
  std::string LtnuAnsiFlag;          // line 19
  std::string LtnuAsciiFlag;         // line 20
  std::string LtnuRipFlag;           // line 21
};

// Reads the first 21 lines of Quorvane.cfg in the working directory; a shorter file is a
// read past its end (kOther). Nothing is tested or trimmed.
BulletinConfig ReadBulletinConfig(FileSystem& fs);

}  // namespace quorvane
