// The text fields of a history record: each one a fixed number of bytes, written cut or
// filled out with spaces to its width, read back byte for byte. A record's layout is a
// list of its fields in file order.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/texts.h"

namespace quorvane {

template <typename Record>
struct TextField {
  std::string Record::*member;
  size_t width;
};

// The bytes the fields take together.
template <typename Record, size_t N>
constexpr size_t FieldsWidth(const std::array<TextField<Record>, N>& fields) {
  size_t width = 0;
  for (const auto& field : fields) width += field.width;
  return width;
}

// Appends the fields of `record` to `bytes`, in order.
template <typename Record, size_t N>
void EncodeFields(const Record& record, const std::array<TextField<Record>, N>& fields,
                  std::string& bytes) {
  for (const auto& field : fields) bytes += FitField(record.*field.member, field.width);
}

// Reads the fields into `record` from `bytes` at `offset`, and moves `offset` past them.
// `bytes` holds the whole record.
template <typename Record, size_t N>
void DecodeFields(std::string_view bytes, size_t& offset,
                  const std::array<TextField<Record>, N>& fields, Record& record) {
  for (const auto& field : fields) {
    record.*field.member = std::string(bytes.substr(offset, field.width));
    offset += field.width;
  }
}

}  // namespace quorvane
