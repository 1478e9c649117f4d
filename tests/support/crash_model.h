// The crash-state machinery of the tests that crash a run at every point: a recording of
// every operation that changes the disk, made through the file system's observer, and a
// model of what the disk may hold after a power cut at any prefix of it (that of the "All
// File Systems Are Not Created Equal" study, for the file systems a BBS runs on):
//   - a new directory entry (a file created, a rename, a removal) is there once its
//     directory was synced; before that it may or may not be, each one on its own;
//   - file data not yet synced may be missing, or kept up to any 512-byte boundary, and
//     the file's size may run ahead of its data (the gap reads as zeros).
// And the BBS those tests crash a run in, with what every state must keep of a run's files:
// each history and bulletin its previous or its new content, a bulletin new only with its
// history new; each personal screen and notice file its previous content, that content cut
// at its Ctrl-Z, or that plus the run's whole copy or notice, except the one file whose
// append is in flight; and after the last operation every file its final content.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_observer.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"

namespace quorvane::test {

// Where a crash point has more states than this, a sample of kSample of them (drawn with a
// fixed seed) is built instead of all.
inline constexpr std::uint64_t kAllStatesBelow = 100000;
inline constexpr int kSample = 2000;
inline constexpr size_t kBlock = 512;

// A file's content, or no file at all.
using Content = std::optional<std::string>;

// ---- the recording ----

struct Operation {
  FileOperation kind;
  std::string path;    // relative to the BBS directory; "./" is the directory itself
  std::string target;  // kRename
  std::uint64_t offset = 0;
  std::string bytes;
};

class Recorder : public FileOperationObserver {
 public:
  explicit Recorder(std::string root) : root_(std::move(root)) {}

  void Before(const FileOperationEvent& event) override {
    // Operations that change nothing on disk are no crash points of their own.
    if (event.kind == FileOperation::kOpen || event.kind == FileOperation::kRead ||
        event.kind == FileOperation::kSize || event.kind == FileOperation::kLock) {
      return;
    }
    Operation op;
    op.kind = event.kind;
    op.path = Relative(event.path);
    op.target = Relative(event.target);
    op.offset = event.offset;
    op.bytes = std::string(event.bytes);
    operations.push_back(std::move(op));
  }

  std::vector<Operation> operations;

 private:
  std::string Relative(std::string_view host) const {
    std::string path(host);
    if (path == root_ || path == root_ + "/") return "./";
    if (path.starts_with(root_ + "/")) return path.substr(root_.size() + 1);
    return path;
  }
  std::string root_;
};

// ---- the model of what a crash leaves ----

// One file's data: what is durable, what the run has made of it since, and the sizes it
// had since its last sync.
struct Inode {
  std::string durable;
  std::string current;
  std::vector<size_t> sizes;
};

// A change of a directory entry not yet made durable.
struct EntryChange {
  FileOperation kind;  // kCreate, kRename or kRemove
  std::string path;
  std::string target;  // kRename
  int inode = -1;      // kCreate
};

struct Directory {
  std::map<std::string, int> durable;  // path -> inode
  std::map<std::string, int> current;
  std::vector<EntryChange> unsynced;
};

class DiskModel {
 public:
  explicit DiskModel(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, content] : files) {
      const int inode = NewInode(content);
      Directory& dir = dirs_[FolderOf(path)];
      dir.durable[path] = inode;
      dir.current[path] = inode;
    }
  }

  void Apply(const Operation& op) {
    switch (op.kind) {
      case FileOperation::kCreate: {
        const int inode = NewInode("");
        Directory& dir = dirs_[FolderOf(op.path)];
        dir.current[op.path] = inode;
        dir.unsynced.push_back({FileOperation::kCreate, op.path, "", inode});
        break;
      }
      case FileOperation::kWrite: {
        Inode& inode = inodes_[Current(op.path)];
        const auto offset = static_cast<size_t>(op.offset);
        if (inode.current.size() < offset + op.bytes.size()) {
          inode.current.resize(offset + op.bytes.size(), '\0');
        }
        inode.current.replace(offset, op.bytes.size(), op.bytes);
        inode.sizes.push_back(inode.current.size());
        break;
      }
      case FileOperation::kTruncate: {
        Inode& inode = inodes_[Current(op.path)];
        inode.current.resize(static_cast<size_t>(op.offset), '\0');
        inode.sizes.push_back(inode.current.size());
        break;
      }
      case FileOperation::kSyncFile: {
        Inode& inode = inodes_[Current(op.path)];
        inode.durable = inode.current;
        inode.sizes.clear();
        break;
      }
      case FileOperation::kSyncDir: {
        Directory& dir = dirs_[op.path];
        dir.durable = dir.current;
        dir.unsynced.clear();
        break;
      }
      case FileOperation::kRename: {
        Directory& dir = dirs_[FolderOf(op.path)];
        ASSERT_EQ(FolderOf(op.path), FolderOf(op.target)) << "a rename across directories";
        const int inode = Current(op.path);
        dir.current.erase(op.path);
        dir.current[op.target] = inode;
        dir.unsynced.push_back({FileOperation::kRename, op.path, op.target, -1});
        break;
      }
      case FileOperation::kRemove: {
        Directory& dir = dirs_[FolderOf(op.path)];
        if (dir.current.erase(op.path) == 0) break;  // nothing was there
        dir.unsynced.push_back({FileOperation::kRemove, op.path, "", -1});
        break;
      }
      case FileOperation::kOpen:
      case FileOperation::kRead:
      case FileOperation::kSize:
      case FileOperation::kLock:
      case FileOperation::kClose:
        break;
    }
  }

  // Every file as the run sees it now.
  std::map<std::string, std::string> Current() const {
    std::map<std::string, std::string> files;
    for (const auto& [name, dir] : dirs_) {
      for (const auto& [path, inode] : dir.current) files[path] = inodes_[inode].current;
    }
    return files;
  }

  // The states a crash at this point may leave, each a map of the files there; all of
  // them when there are fewer than kAllStatesBelow, else a fixed-seed sample. `total` is
  // how many there are.
  std::vector<std::map<std::string, std::string>> CrashStates(std::mt19937& random,
                                                              std::uint64_t* total) const {
    std::vector<const Directory*> dirs;
    for (const auto& entry : dirs_) dirs.push_back(&entry.second);
    size_t changes = 0;
    for (const Directory* dir : dirs) changes += dir->unsynced.size();
    std::vector<std::vector<std::string>> contents(inodes_.size());
    for (size_t i = 0; i < inodes_.size(); ++i) contents[i] = Contents(inodes_[i]);

    // Which entry changes made it: one bit each, over all directories in order.
    auto entries_for = [&](std::uint64_t made_it) {
      std::map<std::string, int> entries;
      size_t bit = 0;
      for (const Directory* dir : dirs) {
        std::map<std::string, int> here = dir->durable;
        for (const EntryChange& change : dir->unsynced) {
          if (!((made_it >> bit++) & 1)) continue;
          if (change.kind == FileOperation::kCreate) {
            here[change.path] = change.inode;
          } else if (change.kind == FileOperation::kRemove) {
            here.erase(change.path);
          } else if (auto from = here.find(change.path); from != here.end()) {
            here[change.target] = from->second;  // a rename whose source made it
            here.erase(change.path);
          }
        }
        entries.insert(here.begin(), here.end());
      }
      return entries;
    };
    auto inodes_of = [](const std::map<std::string, int>& entries) {
      std::vector<int> inodes;
      for (const auto& [path, inode] : entries) inodes.push_back(inode);
      std::sort(inodes.begin(), inodes.end());
      inodes.erase(std::unique(inodes.begin(), inodes.end()), inodes.end());
      return inodes;
    };
    // The files of `entries` with the `pick`-th combination of the contents of its inodes.
    auto build = [&](const std::map<std::string, int>& entries, const std::vector<int>& inodes,
                     std::uint64_t pick) {
      std::map<int, const std::string*> chosen;
      for (int inode : inodes) {
        const auto& options = contents[inode];
        chosen[inode] = &options[static_cast<size_t>(pick % options.size())];
        pick /= options.size();
      }
      std::map<std::string, std::string> files;
      for (const auto& [path, inode] : entries) files[path] = *chosen[inode];
      return files;
    };
    auto combinations = [&](const std::vector<int>& inodes) {
      std::uint64_t n = 1;
      for (int inode : inodes) n = std::min<std::uint64_t>(n * contents[inode].size(), 1u << 30);
      return n;
    };

    std::vector<std::map<std::string, std::string>> states;
    if (changes <= 16) {
      std::uint64_t count = 0;
      for (std::uint64_t made_it = 0; made_it < (1u << changes); ++made_it) {
        count += combinations(inodes_of(entries_for(made_it)));
      }
      *total = count;
      if (count < kAllStatesBelow) {
        for (std::uint64_t made_it = 0; made_it < (1u << changes); ++made_it) {
          const auto entries = entries_for(made_it);
          const auto inodes = inodes_of(entries);
          const std::uint64_t n = combinations(inodes);
          for (std::uint64_t pick = 0; pick < n; ++pick) {
            states.push_back(build(entries, inodes, pick));
          }
        }
        return states;
      }
    } else {
      *total = UINT64_MAX;  // more than can be counted one by one
    }
    for (int i = 0; i < kSample; ++i) {
      std::uint64_t made_it = 0;
      for (size_t bit = 0; bit < changes; ++bit) {
        made_it |= static_cast<std::uint64_t>(random() & 1) << bit;
      }
      const auto entries = entries_for(made_it);
      const auto inodes = inodes_of(entries);
      states.push_back(build(entries, inodes, random() % combinations(inodes)));
    }
    return states;
  }

 private:
  int NewInode(const std::string& content) {
    inodes_.push_back(Inode{content, content, {}});
    return static_cast<int>(inodes_.size()) - 1;
  }

  int Current(const std::string& path) const {
    const auto& current = dirs_.at(FolderOf(path)).current;
    auto found = current.find(path);
    EXPECT_NE(found, current.end()) << path << " is not there";
    return found == current.end() ? 0 : found->second;
  }

  // What a crash may leave of one file: the new data kept up to any 512-byte boundary past
  // the point where it parts from the durable data (or none of it, or all), and the size
  // that of the data kept, the durable size, or a size the file had since its last sync
  // (the gap reading as the old data, or as zeros past it).
  static std::vector<std::string> Contents(const Inode& inode) {
    const std::string& old = inode.durable;
    const std::string& now = inode.current;
    if (old == now) return {now};
    size_t same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same]) ++same;
    std::set<size_t> kept = {same, now.size()};
    for (size_t b = (same / kBlock + 1) * kBlock; b < now.size(); b += kBlock) kept.insert(b);
    std::set<std::string> options;
    for (size_t data : kept) {
      std::set<size_t> sizes = {data, now.size(), old.size()};
      sizes.insert(inode.sizes.begin(), inode.sizes.end());
      for (size_t size : sizes) {
        if (size < data) continue;
        std::string content = now.substr(0, data);
        for (size_t i = data; i < size; ++i) content += i < old.size() ? old[i] : '\0';
        options.insert(content);
      }
    }
    return std::vector<std::string>(options.begin(), options.end());
  }

  std::vector<Inode> inodes_;
  std::map<std::string, Directory> dirs_;
};

// ---- the BBS of the tests ----

const char* const kHistories[] = {"Quorvane.dat", "Quorvann.dat"};
const char* const kBulletins[] = {
    "SCREENS/LASTTEN.ans", "SCREENS/LASTTEN.bbs", "SCREENS/LASTTEN.rip",
    "SCREENS/LASTNEW.ans", "SCREENS/LASTNEW.bbs", "SCREENS/LASTNEW.rip",
};
// The personal screens and the notices, as they are before the call: the notices and one
// personal screen end in a Ctrl-Z (one with stale bytes after it), two personal screens
// are missing, so the run creates them.
const struct {
  const char* path;
  const char* previous;  // nullptr: missing
} kAppended[] = {
    {"SCREENS/12.ans", "old screen\r\n\x1A"},
    {"SCREENS/12.bbs", nullptr},
    {"SCREENS/12.rip", nullptr},
    {"SCREENS/SYSOP.ans", "old notice\r\n@MORE@\r\n\x1A"},
    {"SCREENS/SYSOP.bbs", "old notice\r\n@MORE@\r\n\x1Astale bytes"},
};

// A BBS with every rendering on, histories of twelve records, and the caller's call of
// `kind` in the log.
inline void Prepare(const BbsDir& dir, const CallKind& kind) {
  ConfigLines config;
  DropLines drop;
  dir.Setup(config, drop,
            test::KnownCallerEntry("MARY POPPINS", test::TestLogDate(), 11) +
                kind.entry("JOHN DOE", test::TestLogDate(), 12));
  dir.Write("Quorvane.dat", HistoryPattern(56, 12, 0));
  dir.Write("Quorvann.dat", HistoryPattern(52, 12, 3));
  for (const char* path : kBulletins) dir.Write(path, std::string("old ") + path + "\r\n");
  for (const auto& file : kAppended) {
    if (file.previous != nullptr) dir.Write(file.path, file.previous);
  }
}

// The content up to the append rule's write position: cut at the first Ctrl-Z of the last
// 128 bytes.
inline std::string UpToWritePosition(const std::string& content) {
  const size_t tail = content.size() < 128 ? 0 : content.size() - 128;
  const size_t cut = content.find('\x1A', tail);
  return cut == std::string::npos ? content : content.substr(0, cut);
}

inline Content Lookup(const std::map<std::string, std::string>& files, const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

inline std::string Show(const Content& content) {
  if (!content) return "(missing)";
  return std::to_string(content->size()) + " bytes";
}

// Reads the files of `paths` from `dir`.
inline std::map<std::string, std::string> ReadBack(const BbsDir& dir, const std::set<std::string>& paths) {
  std::map<std::string, std::string> files;
  for (const std::string& path : paths) {
    if (dir.Exists(path)) files[path] = dir.Read(path);
  }
  return files;
}

// The scratch directory, set to one state after another; only what differs is written.
class Scratch {
 public:
  explicit Scratch(const BbsDir& dir) : dir_(dir) {}

  void Set(const std::map<std::string, std::string>& state, const std::set<std::string>& paths) {
    for (const std::string& path : paths) {
      Content wanted = Lookup(state, path);
      Content& there = there_[path];
      if (wanted == there) continue;
      if (wanted) {
        dir_.Write(path, *wanted);
      } else {
        dir_.Remove(path);
      }
      there = wanted;
    }
  }

 private:
  const BbsDir& dir_;
  std::map<std::string, Content> there_;
};

// The contents an appended file may have at a crash: its previous content, that content up
// to the write position, and its content after each append of the run (one copy or notice
// more each time).
using WholeContents = std::map<std::string, std::set<Content>>;

// The files as the state left them meet the rules above; empty when they do, else what
// is wrong.
inline std::string CheckState(const std::map<std::string, std::string>& files,
                       const std::map<std::string, std::string>& previous,
                       const std::map<std::string, std::string>& final_files,
                       const WholeContents& whole, const std::string& in_flight, bool after_last) {
  for (const char* path : kHistories) {
    const Content now = Lookup(files, path);
    if (now != Lookup(previous, path) && now != Lookup(final_files, path)) {
      return std::string(path) + " is neither its previous nor its new content: " + Show(now);
    }
  }
  for (const char* path : kBulletins) {
    const Content now = Lookup(files, path);
    if (now != Lookup(previous, path) && now != Lookup(final_files, path)) {
      return std::string(path) + " is neither its previous nor its new content: " + Show(now);
    }
    const char* history =
        std::string(path).find("LASTTEN") != std::string::npos ? "Quorvane.dat" : "Quorvann.dat";
    if (now != Lookup(previous, path) && Lookup(files, history) != Lookup(final_files, history)) {
      return std::string(path) + " is new while " + history + " is not";
    }
  }
  for (const auto& file : kAppended) {
    if (file.path == in_flight) continue;
    const Content now = Lookup(files, file.path);
    if (!whole.at(file.path).contains(now)) {
      return std::string(file.path) +
             " is not its previous content plus whole copies: " + Show(now) + ", was " +
             Show(Lookup(previous, file.path)) + ", becomes " +
             Show(Lookup(final_files, file.path));
    }
  }
  if (after_last && files != final_files) {
    for (const auto& [path, content] : final_files) {
      if (Lookup(files, path) != content) {
        return "after the last operation " + path + " is " + Show(Lookup(files, path)) +
               " instead of its final " + Show(content);
      }
    }
    return "after the last operation the files are not the final ones";
  }
  return "";
}


// The paths any state of the recorded run may hold: those there before it and those it
// made.
inline std::set<std::string> PathsOf(const std::map<std::string, std::string>& previous,
                                     const std::vector<Operation>& ops) {
  std::set<std::string> paths;
  for (const auto& [path, content] : previous) paths.insert(path);
  for (const Operation& op : ops) {
    if (op.kind == FileOperation::kCreate) paths.insert(op.path);
    if (op.kind == FileOperation::kRename) paths.insert(op.target);
  }
  return paths;
}

// The whole contents of each appended file over the recorded run; `*replayed` gets the
// files as the recording, replayed on `snapshot`, leaves them (to hold against the disk).
inline WholeContents WholeContentsOf(
    const std::vector<std::pair<std::string, std::string>>& snapshot,
    const std::map<std::string, std::string>& previous, const std::vector<Operation>& ops,
    std::map<std::string, std::string>* replayed) {
  WholeContents whole;
  for (const auto& file : kAppended) {
    const Content before = Lookup(previous, file.path);
    const std::string kept = before ? UpToWritePosition(*before) : "";
    whole[file.path] = {before, kept};
  }
  DiskModel model(snapshot);
  for (const Operation& op : ops) {
    model.Apply(op);
    if (op.kind == FileOperation::kClose && whole.contains(op.path)) {
      whole[op.path].insert(Lookup(model.Current(), op.path));
    }
  }
  *replayed = model.Current();
  return whole;
}

// The append in flight at each point (0 to ops.size()): from its first write to its close.
inline std::vector<std::string> InFlightOf(const std::vector<Operation>& ops) {
  std::vector<std::string> in_flight(ops.size() + 1);
  std::string open;
  for (size_t i = 0; i < ops.size(); ++i) {
    const Operation& op = ops[i];
    if (op.kind == FileOperation::kWrite && !op.path.ends_with(".tmp")) open = op.path;
    if (op.kind == FileOperation::kClose && op.path == open) open.clear();
    in_flight[i + 1] = open;
  }
  return in_flight;
}

}  // namespace quorvane::test
