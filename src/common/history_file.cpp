/*
 * Reads the first ten records of a history file, and rewrites files whole by writing everything to
 * a ReplacementFile and committing last. ShiftHistory still reads the old file while it writes the
 * new one, so the two overlap until the copy ends.
 */
#include "common/history_file.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/read_blocks.h"

namespace quorvane {

void ReplaceWholeFile(FileSystem& fs, const std::string& dos_path, std::string_view bytes) {
  ReplacementFile out(fs, dos_path);
  out.Write(bytes);
  out.Commit();
}

std::array<std::string, 10> ShiftHistory(FileSystem& fs, const std::string& dos_path,
                                         size_t record_length, const std::string& newest) {
  std::array<std::string, 10> records;
  records[0] = newest;
  // Forces the exact length, as one odd-sized record would shift the offsets of all records after
  // it.
  records[0].resize(record_length, '\0');
  std::unique_ptr<InputFile> old;
  if (fs.FileExists(dos_path)) old = std::make_unique<InputFile>(fs, dos_path);
  // Slot n takes old record n: with 56-byte records, records[1] comes from offset 0 and records[9]
  // from 448, so the old tenth at 504 is never read.
  for (size_t n = 1; n < 10; ++n) {
    std::string& record = records[n];
    record.assign(record_length, '\0');
    if (old) old->ReadAt((n - 1) * record_length, record.data(), record_length);
  }

  ReplacementFile out(fs, dos_path);
  for (const std::string& record : records) out.Write(record);
  if (old) {
    // Records after the tenth go over as they are, in blocks.
    std::uint64_t offset = 10 * record_length;
    const size_t block_size = std::min<size_t>(256 * 1024, LargestReadBlock());
    // Stays empty when nothing follows the tenth record, which skips the loop.
    std::string block(old->Size() > offset ? block_size : 0, '\0');
    while (!block.empty()) {
      size_t n = old->ReadAt(offset, block.data(), block.size());
      if (n == 0) break;
      out.Write(std::string_view(block.data(), n));
      // Advances by the bytes received, so a short read loses nothing.
      offset += n;
    }
    // Closed before the commit, which replaces the file at this same path.
    old->Close();
  }
  out.Commit();
  return records;
}

std::array<std::string, 10> ReadHistoryRecords(FileSystem& fs, const std::string& dos_path,
                                               size_t record_length) {
  std::array<std::string, 10> records;
  std::unique_ptr<InputFile> file;
  if (fs.FileExists(dos_path)) file = std::make_unique<InputFile>(fs, dos_path);
  for (size_t n = 0; n < 10; ++n) {
    records[n].assign(record_length, '\0');
    if (file) file->ReadAt(n * record_length, records[n].data(), record_length);
  }
  if (file) file->Close();
  return records;
}

}  // namespace quorvane
