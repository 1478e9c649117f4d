/*
 * Reads the list line by line until one equals the caller's user name or alias in full, whatever
 * the letter case, and shows the outcome on the console.
 */
#include "run/exclude_list.h"

#include "common/line_reader.h"
#include "common/texts.h"
#include "run/run_state.h"

namespace quorvane {

bool CheckExcludeList(RunState& run) {
  run.ShowLine(18, "Checking to see if last caller is one to be excluded");
  // Installed before the file is opened, so that a failure to open it falls under this handler.
  run.Install(kExcludeListHandler);
  InputFile file(run.files(), "Qvexclud.txt");
  LineReader reader(file, "Qvexclud.txt");
  // A line matches either name with both sides upper-cased; nothing is trimmed.
  const std::string user_name = UpperCase(run.caller.UserName);
  const std::string alias = UpperCase(run.caller.Alias);
  while (!reader.AtEnd()) {
    // Kept as read, since row 19 shows the list's own spelling; only the copy is upper-cased.
    std::string line = reader.ReadLine();
    std::string upper = UpperCase(line);
    if (upper == user_name || upper == alias) {
      run.ShowLine(19, line + " is a person in the exclude file");
      run.ShowLine(20, "Not updating screens!");
      return true;
    }
  }
  file.Close();
  run.ShowLine(19, run.caller.UserName + " is not in the qvexclud.txt");
  return false;
}

}  // namespace quorvane
