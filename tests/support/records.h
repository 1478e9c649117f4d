// History records built from their fields, in the order the history files store them, each
// text in byte notation.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/caller_record.h"
#include "newusers/new_user_record.h"
#include "tests/support/byte_notation.h"

namespace quorvane::test {

// A record of Quorvane.dat.
inline CallerRecord CallerRecordOf(std::string_view name, std::string_view log_off,
                                   std::string_view date, std::string_view from,
                                   std::string_view new_flag, std::int16_t calls,
                                   std::string_view drop_carrier, std::string_view baud,
                                   std::string_view node) {
  return CallerRecord{Bytes(name), Bytes(log_off),      Bytes(date), Bytes(from), Bytes(new_flag),
                      calls,       Bytes(drop_carrier), Bytes(baud), Bytes(node)};
}

// A record of Quorvann.dat.
inline NewUserRecord NewUserRecordOf(std::string_view name, std::string_view from,
                                     std::string_view date, std::string_view log_off,
                                     std::string_view baud, std::string_view node) {
  return NewUserRecord{Bytes(name),    Bytes(from), Bytes(date),
                       Bytes(log_off), Bytes(baud), Bytes(node)};
}

}  // namespace quorvane::test
