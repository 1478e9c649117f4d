// The files of one folder that quorvane --serve shares with the DOS side (QVCALL.COM):
// the folder's listing, a request taken in one step, small files read whole, an answer
// written whole. Names are plain names of files in the folder; every failure throws
// RunFailure (kOther) naming the path and the system's reason.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class BridgeFolder {
 public:
  // `path` is the folder as the host names it.
  explicit BridgeFolder(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // The names of the folder's entries, in byte order.
  std::vector<std::string> List() const;

  struct Entry {
    std::string name;
    bool folder = false;   // a folder (links followed)
    bool regular = false;  // a regular file (links followed)
  };
  // The folder's entries and what each is, names in byte order.
  std::vector<Entry> ListEntries() const;

  // Renames `from` to `to` in one step, so that of two takers only one gets the file;
  // false when `from` is not there (any more).
  bool Take(const std::string& from, const std::string& to) const;

  // The first `limit` bytes of the regular file `name`; `*bigger` tells whether it holds
  // more. A file that is not a regular file (a FIFO, a device) is never opened: a failure.
  std::string ReadAtMost(const std::string& name, size_t limit, bool* bigger) const;

  // Writes `bytes` to `temporary` (removed first when it is there), syncs it, renames it
  // over `name` and syncs the folder: `name` is never seen half-written. An ending signal
  // waits until this is done; on a failure the temporary file is removed.
  void WriteWhole(const std::string& temporary, const std::string& name,
                  std::string_view bytes) const;

  // Whether `name` is there as a regular file.
  bool Holds(const std::string& name) const;

  // Removes `name`; false when it was not there or could not be removed.
  bool Remove(const std::string& name) const;

  // Removes the empty folder `name`; false when it was not there or could not be removed.
  bool RemoveFolder(const std::string& name) const;

  // Writes `bytes` to a new file `name` (one there is replaced), synced.
  void WriteNew(const std::string& name, std::string_view bytes) const;

 private:
  std::string Join(const std::string& name) const;

  std::string path_;
};

}  // namespace quorvane
