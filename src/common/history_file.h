// Whole-file replacement of the bulletins and the history files (Quorvane.dat,
// Quorvann.dat: fixed-length records counted from 1, shifted by one with the newest record
// in front).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quorvane {

class FileSystem;

// Replaces the file whole with `bytes`: the target keeps its previous content until the
// new content is complete and on disk.
void ReplaceWholeFile(FileSystem& fs, const std::string& dos_path, std::string_view bytes);

// Puts `newest` (exactly `record_length` bytes) in front of records 1-9 of the history
// file and replaces the file whole: records 1-10 are the new ones, every byte after the
// tenth record is carried over unchanged, and the old record 10 drops out. Bytes of a
// record beyond the end of the file read as 0x00; a missing file comes into being here.
// Returns records 1-10 as now stored.
std::array<std::string, 10> ShiftHistory(FileSystem& fs, const std::string& dos_path,
                                         size_t record_length, const std::string& newest);

// Records 1-10 of the history file as they are stored, without changing it: bytes beyond
// the end of the file read as 0x00, and a missing file reads as ten records of 0x00.
std::array<std::string, 10> ReadHistoryRecords(FileSystem& fs, const std::string& dos_path,
                                               size_t record_length);

}  // namespace quorvane
