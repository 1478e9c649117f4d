/*
 * Each put appends to one string and returns the sink, so puts chain.
 */
#include "common/text_sink.h"

namespace quorvane {

TextSink& TextSink::operator<<(std::string_view text) {
  text_.append(text);
  return *this;
}

// The length runs to the first NUL, so `text` must not be null.
TextSink& TextSink::operator<<(const char* text) { return *this << std::string_view(text); }

TextSink& TextSink::operator<<(char byte) {
  text_.push_back(byte);
  return *this;
}

}  // namespace quorvane
