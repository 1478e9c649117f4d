// The files of one folder that quorvane --serve shares with the DOS side (QVCALL.COM):
// the folder's listing, small files read whole, files written whole by way of a
// temporary file of the caller's naming, removals. Names are plain names of files in the
// folder. Everything goes through the file system of platform/files.h, so an observer
// given sees (and may fail) every operation; every failure throws RunFailure naming the
// path and the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_observer.h"
#include "platform/files.h"

namespace quorvane {

class BridgeFolder {
 public:
  // `path` is the folder as the host names it; `observer`, when given, must outlive this.
  explicit BridgeFolder(std::string path, FileOperationObserver* observer = nullptr);

  const std::string& path() const { return path_; }

  struct Entry {
    std::string name;
    bool folder = false;   // a folder (links followed)
    bool regular = false;  // a regular file (links followed)
  };
  // The folder's entries and what each is, names in byte order.
  std::vector<Entry> ListEntries() const;

  // The first `limit` bytes of the regular file `name`; `*bigger` tells whether it holds
  // more. A file that is not a regular file (a FIFO, a device) is never opened: a failure.
  std::string ReadAtMost(const std::string& name, size_t limit, bool* bigger);

  // Writes `bytes` to `temporary` (removed first when it is there), syncs it, renames it
  // over `name` and syncs the folder: `name` is never seen half-written. On a failure the
  // temporary file is removed.
  void WriteWhole(const std::string& temporary, const std::string& name, std::string_view bytes);

  // Whether `name` is there as a regular file.
  bool Holds(const std::string& name) const;

  // Removes the file `name`, or the empty folder `name`; false when it was not there or
  // could not be removed.
  bool Remove(const std::string& name);
  bool RemoveFolder(const std::string& name);

 private:
  std::string Join(const std::string& name) const;

  std::string path_;
  FileSystem files_;
};

}  // namespace quorvane
