#include "inputs/drop_file.h"

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "platform/files.h"

namespace quorvane {

CallerInfo ReadDropFile(FileSystem& fs) {
  const std::string name(kDropFileName);
  LineReader reader(InputFile(fs, name), name);
  CallerInfo c;
  c.UserNumber = reader.ReadLine();                  // 1
  c.UserName = reader.ReadLine();                    // 2
  c.Password = reader.ReadLine();                    // 3
  c.SecurityLevel = NumberValue(reader.ReadLine());  // 4
  for (int line = 5; line <= 7; ++line) reader.ReadLine();
  c.PhoneNumber = reader.ReadLine();  // 8
  c.CallingFrom = reader.ReadLine();  // 9
  c.Birthdate = reader.ReadLine();    // 10
  c.NodeNumber = reader.ReadLine();   // 11
  reader.ReadLine();                  // 12, a number not used
  c.BaudRate = reader.ReadLine();     // 13
  for (int line = 14; line <= 18; ++line) reader.ReadLine();
  c.Alias = reader.ReadLine();  // 19
  reader.Close();
  if (c.BaudRate == "0") c.BaudRate = "Local";
  return c;
}

}  // namespace quorvane
