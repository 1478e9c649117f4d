// Expands the byte notation that expected file contents are written in:
// {ESC} is 0x1B, {hh} one byte in hex, {hh*N} that byte N times, {SP*N} N spaces.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::test {

std::string Bytes(std::string_view notation);

}  // namespace quorvane::test
