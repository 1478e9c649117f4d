#include "inputs/drop_file.h"

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "platform/files.h"

namespace quorvane {
namespace {

using C = CallerInfo;
using K = DropKind;

constexpr DropLine kDropTable[kDropLineCount] = {
    {1, "UserNumber", "the user's number", K::kText, &C::UserNumber},
    {2, "UserName", "the user's name", K::kText, &C::UserName},
    {3, "Password", "the user's password, never written anywhere", K::kText, &C::Password},
    {4, "SecurityLevel", "the user's security level", K::kNumber, nullptr, &C::SecurityLevel},
    {5, "(unused)", "read and not used", K::kUnused},
    {6, "(unused)", "read and not used", K::kUnused},
    {7, "(unused)", "read and not used", K::kUnused},
    {8, "PhoneNumber", "the user's phone number", K::kText, &C::PhoneNumber},
    {9, "CallingFrom", "where the user calls from", K::kText, &C::CallingFrom},
    {10, "Birthdate", "the user's birth date", K::kText, &C::Birthdate},
    {11, "NodeNumber", "the node of the call", K::kText, &C::NodeNumber},
    {12, "(unused)", "a number, not used", K::kUnused},
    {13, "BaudRate", "the speed of the call, 0 for a local one", K::kSpeed, &C::BaudRate},
    {14, "(unused)", "read and not used", K::kUnused},
    {15, "(unused)", "read and not used", K::kUnused},
    {16, "(unused)", "read and not used", K::kUnused},
    {17, "(unused)", "read and not used", K::kUnused},
    {18, "(unused)", "read and not used", K::kUnused},
    {19, "Alias", "the alias", K::kText, &C::Alias},
};

}  // namespace

std::span<const DropLine> DropTable() { return kDropTable; }

CallerInfo ReadDropFile(FileSystem& fs) {
  const std::string name(kDropFileName);
  LineReader reader(InputFile(fs, name), name);
  CallerInfo c;
  for (const DropLine& line : kDropTable) {
    std::string value = reader.ReadLine();
    switch (line.kind) {
      case DropKind::kText:
        c.*line.text = std::move(value);
        break;
      case DropKind::kNumber:
        c.*line.number = NumberValue(value);
        break;
      case DropKind::kSpeed:
        c.*line.text = value == "0" ? "Local" : std::move(value);
        break;
      case DropKind::kUnused:
        break;
    }
  }
  reader.Close();
  return c;
}

}  // namespace quorvane
