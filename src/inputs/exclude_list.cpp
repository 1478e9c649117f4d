#include "inputs/exclude_list.h"

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "platform/files.h"

namespace quorvane {

std::optional<std::string> FindInExcludeList(FileSystem& fs, std::string_view user_name,
                                             std::string_view alias) {
  const std::string name(kExcludeListFileName);
  LineReader reader(InputFile(fs, name), name);
  const std::string upper_name = UpperCase(user_name);
  const std::string upper_alias = UpperCase(alias);
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    const std::string upper = UpperCase(line);
    if (upper == upper_name || upper == upper_alias) return line;
  }
  reader.Close();
  return std::nullopt;
}

}  // namespace quorvane
