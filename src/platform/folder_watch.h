// A wait for a change in one folder: quorvane --serve wakes as soon as QVCALL leaves a
// file there, instead of at its next look.
//
// Linux tells of an entry made, renamed, written or removed through inotify; Windows
// through a change notification. Where neither can be had (a file system that gives no
// notice, such as some network drives; no watch left) the wait simply lasts its whole time,
// so a caller that looks into the folder after every wait polls it as before.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quorvane {

class FolderWatch {
 public:
  // Watches the folder at host path `folder` from now on.
  explicit FolderWatch(const std::string& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Whether changes are told (else every wait lasts its time).
  bool watching() const;

  // Waits up to `longest` for a change in the folder since the last wait; returns at once
  // when one came meanwhile. `stop` is asked every few milliseconds, and the wait ends as
  // soon as it is true. True when a change was told.
  bool Wait(std::chrono::milliseconds longest, const std::function<bool()>& stop);

  struct Native;

 private:
  // Waits up to `slice` for a change; true when one was told. A watch that broke ends
  // there (the waits from then on last their time). Given by each system's side.
  bool WaitSlice(std::chrono::milliseconds slice);

  std::unique_ptr<Native> native_;
};

}  // namespace quorvane
