#include "inputs/bulletin_config.h"

#include "common/file_names.h"
#include "common/line_reader.h"
#include "platform/files.h"

namespace quorvane {

BulletinConfig ReadBulletinConfig(FileSystem& fs) {
  const std::string name(kConfigFileName);
  InputFile file(fs, name);
  LineReader reader(file, name);
  BulletinConfig c;
  std::string* entries[] = {&c.BbsName,
                            &c.Unused2,
                            &c.ScreenDir,
                            &c.LogDir,
                            &c.LtcBaseName,
                            &c.LtcAnsiFlag,
                            &c.LtcAsciiFlag,
                            &c.LtcRipFlag,
                            &c.NotifyBaseName,
                            &c.WelcomeAnsiTemplate,
                            &c.WelcomeAsciiTemplate,
                            &c.WelcomeRipTemplate,
                            &c.DropAnsiTemplate,
                            &c.DropAsciiTemplate,
                            &c.DropRipTemplate,
                            &c.ExcludeFlag,
                            &c.AliasFlag,
                            &c.LtnuBaseName,
                            &c.LtnuAnsiFlag,
                            &c.LtnuAsciiFlag,
                            &c.LtnuRipFlag};
  for (std::string* entry : entries) *entry = reader.ReadLine();
  file.Close();
  return c;
}

}  // namespace quorvane
