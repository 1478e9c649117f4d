#include "newusers/new_user_record.h"

#include "common/caller_record.h"
#include "common/record_fields.h"
#include "common/texts.h"

namespace quorvane {

namespace {

// The layout, all text: unlike the caller record, From follows Name and Date comes
// before LogOff.
constexpr std::array<TextField<NewUserRecord>, 6> kFields{{
    {&NewUserRecord::Name, 18},
    {&NewUserRecord::From, 18},
    {&NewUserRecord::Date, 5},
    {&NewUserRecord::LogOff, 5},
    {&NewUserRecord::Baud, 5},
    {&NewUserRecord::Node, 1},
}};
static_assert(FieldsWidth(kFields) == kNewUserRecordLength);

}  // namespace

std::string EncodeNewUserRecord(const NewUserRecord& record) {
  std::string bytes;
  bytes.reserve(kNewUserRecordLength);
  EncodeFields(record, kFields, bytes);
  return bytes;
}

// `bytes` is one whole record: the record file reads bytes past its end as NULs, so a
// record always arrives with all 52 bytes.
NewUserRecord DecodeNewUserRecord(std::string_view bytes) {
  NewUserRecord record;
  size_t offset = 0;
  DecodeFields(bytes, offset, kFields, record);
  return record;
}

std::string BaudDisplay(std::string_view stored_baud) { return SpeedCell(stored_baud).Joined(); }

}  // namespace quorvane
