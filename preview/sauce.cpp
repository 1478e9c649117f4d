#include "sauce.h"

#include <algorithm>

#include "platform/console.h"

namespace quorvane::preview {

namespace {

constexpr size_t kRecordSize = 128;
constexpr std::string_view kRecordId = "SAUCE";
constexpr std::string_view kVersion = "00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kCommentLine = 64;

// The record's fields: offset and length.
struct Field {
  size_t offset;
  size_t length;
};
constexpr Field kTitle = {7, 35};
constexpr Field kAuthor = {42, 20};
constexpr Field kGroup = {62, 20};
constexpr Field kDate = {82, 8};
constexpr size_t kCommentCount = 104;

// A field's bytes without their padding: everything from a NUL on, then the spaces at the end.
std::string_view Unpadded(std::string_view record, Field field) {
  std::string_view bytes = record.substr(field.offset, field.length);
  bytes = bytes.substr(0, bytes.find('\0'));
  size_t last = bytes.find_last_not_of(' ');
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string DateText(std::string_view date) {
  bool digits = date.size() == 8 &&
                std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return Cp437Text(date);
  return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
         std::string(date.substr(6, 2));
}

// The record at `start`, the last 128 bytes of `bytes`, read when its comment block is where
// it says; `first_after` is the first byte after the Ctrl-Z, before which nothing of it lies.
ArtFile ReadRecord(std::string_view bytes, size_t start, size_t first_after, ArtFile art) {
  std::string_view record = bytes.substr(start);
  if (record.substr(kRecordId.size(), kVersion.size()) != kVersion) {
    art.problem =
        "ends with a record that starts \"SAUCE\" but is not of version 00; it is ignored";
    return art;
  }
  auto lines = static_cast<unsigned char>(record[kCommentCount]);
  if (lines > 0) {
    size_t block = kCommentId.size() + kCommentLine * lines;
    size_t room = start - first_after;
    std::string claim = "its SAUCE record claims " + std::to_string(lines) + " comment " +
                        (lines == 1 ? "line" : "lines") + " (a block of " + std::to_string(block) +
                        " bytes before it)";
    if (room < block) {
      art.problem = claim + ", but only " + std::to_string(room) +
                    " bytes lie between the Ctrl-Z and the record; the record is ignored";
      return art;
    }
    if (bytes.substr(start - block, kCommentId.size()) != kCommentId) {
      art.problem = claim + ", but no \"COMNT\" starts that block; the record is ignored";
      return art;
    }
  }
  Sauce sauce;
  sauce.title = Cp437Text(Unpadded(record, kTitle));
  sauce.author = Cp437Text(Unpadded(record, kAuthor));
  sauce.group = Cp437Text(Unpadded(record, kGroup));
  sauce.date = DateText(Unpadded(record, kDate));
  art.sauce = std::move(sauce);
  return art;
}

}  // namespace

std::string_view ArtContent(std::string_view bytes) { return bytes.substr(0, bytes.find(kCtrlZ)); }

ArtFile ReadArtFile(std::string_view bytes) {
  ArtFile art;
  art.content = ArtContent(bytes);
  size_t ctrl_z = art.content.size();  // bytes.size() when there is none
  if (bytes.size() >= kRecordSize &&
      bytes.substr(bytes.size() - kRecordSize, kRecordId.size()) == kRecordId) {
    size_t start = bytes.size() - kRecordSize;
    if (ctrl_z >= start) {
      art.problem =
          "ends with a SAUCE record that has no Ctrl-Z (1Ah) before it; a terminal shows it as "
          "text, and so does the picture";
      return art;
    }
    return ReadRecord(bytes, start, ctrl_z + 1, std::move(art));
  }
  if (ctrl_z == bytes.size()) return art;
  // A record after the Ctrl-Z that does not end the file: cut short, or followed by more.
  size_t found = bytes.rfind(std::string(kRecordId) + std::string(kVersion));
  if (found == std::string_view::npos || found <= ctrl_z) return art;
  size_t left = bytes.size() - found;
  if (left < kRecordSize) {
    art.problem = "ends " + std::to_string(left) +
                  " bytes into a SAUCE record of 128: the record is cut short and ignored";
  } else {
    art.problem = "holds a SAUCE record that does not end the file (" +
                  std::to_string(left - kRecordSize) + " more bytes follow it); it is ignored";
  }
  return art;
}

}  // namespace quorvane::preview
