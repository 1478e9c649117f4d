// Crashes (a power cut, a kernel panic) at every point of a run: what the disk may hold
// afterwards is built in a scratch directory, state by state, and every state must keep
// each file whole.
//
// A run of each kind of call is recorded through the file system's observer, every
// operation that changes the disk with its bytes. Every prefix of those operations is a
// crash point. At a crash point the disk holds what was made durable, and of the rest
// whatever this model allows (that of the "All File Systems Are Not Created Equal" study,
// for the file systems a BBS runs on):
//   - a new directory entry (a file created, a rename, a removal) is there once its
//     directory was synced; before that it may or may not be, each one on its own;
//   - file data not yet synced may be missing, or kept up to any 512-byte boundary, and
//     the file's size may run ahead of its data (the gap reads as zeros).
// In every state each history and bulletin must be its previous or its new content, a
// bulletin new only with its history new; each personal screen and notice file must be its
// previous content, that content cut at its Ctrl-Z, or that plus the run's whole copy or
// notice, except the one file whose append is in flight at that point; and after the last
// operation every file must be its final content. On a sample of the states the next call
// then runs and completes: it finishes what the crashed run left (the run's record of its
// work is on disk before its first change), so that the files are those of the crashed run
// done whole and then the next call, or of the next call alone.
// Some of those next calls are crashed in turn while they finish the crashed run, and the next
// call run once more on what that leaves: the files are again those of the crashed run done
// whole and then the next call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "platform/file_observer.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"

namespace quorvane {
namespace {

using test::BbsDir;
using test::CallKind;
using test::ConfigLines;
using test::DropLines;
using test::HistoryPattern;
using test::kCallKinds;

using test::RunResult;

// Where a crash point has more states than this, a sample of kSample of them (drawn with a
// fixed seed) is built instead of all.
constexpr std::uint64_t kAllStatesBelow = 100000;
constexpr int kSample = 2000;
// The crash points at which the next call runs on one of the states, for each kind of call
// (spread over the run; more than a run has points: all of them).
constexpr int kNextCalls = 1000;
// Of the next calls that finish the crashed run, every this many crash again while at it.
constexpr int kSecondCrashEvery = 30;
// Of their crash points, every this many (the first and the last always).
constexpr size_t kSecondCrashStride = 3;
constexpr size_t kBlock = 512;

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

// ---- the BBS of the test ----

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
void Prepare(const BbsDir& dir, const CallKind& kind) {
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
std::string UpToWritePosition(const std::string& content) {
  const size_t tail = content.size() < 128 ? 0 : content.size() - 128;
  const size_t cut = content.find('\x1A', tail);
  return cut == std::string::npos ? content : content.substr(0, cut);
}

Content Lookup(const std::map<std::string, std::string>& files, const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

std::string Show(const Content& content) {
  if (!content) return "(missing)";
  return std::to_string(content->size()) + " bytes";
}

// Reads the files of `paths` from `dir`.
std::map<std::string, std::string> ReadBack(const BbsDir& dir, const std::set<std::string>& paths) {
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

struct Figures {
  int crash_points = 0;
  std::uint64_t states_checked = 0;
  int sampled_points = 0;
  int next_calls = 0;
  int finishing = 0;       // next calls that found the crashed run's record
  int second_crashes = 0;  // states of a second crash while finishing, run again
};

// The contents an appended file may have at a crash: its previous content, that content up
// to the write position, and its content after each append of the run (one copy or notice
// more each time).
using WholeContents = std::map<std::string, std::set<Content>>;

// The files as the state left them meet the rules above; empty when they do, else what
// is wrong.
std::string CheckState(const std::map<std::string, std::string>& files,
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

// A BBS directory holding the files of `state`, with the next call, a new user who drops
// carrier (user 13), left by the BBS when `next_call` (else the state holds it already).
void SetUpState(const BbsDir& dir, const std::map<std::string, std::string>& state,
                const CallKind& kind, bool next_call) {
  Prepare(dir, kind);
  for (const auto& file : kAppended) dir.Remove(file.path);
  for (const auto& [path, content] : state) dir.Write(path, content);
  if (!next_call) return;
  DropLines drop;
  drop[1] = "13";
  drop[2] = "NEXT CALLER";
  dir.Write("Tribbs.sys", drop.Text());
  dir.Append("LOGS/callers.log", test::NewUserDroppedEntry("NEXT CALLER", test::TestLogDate(), 13));
}

// The files after the next call run on `state` (which holds the call already unless
// `next_call`).
std::map<std::string, std::string> NextCallOn(const std::map<std::string, std::string>& state,
                                              const CallKind& kind, RunResult* shown,
                                              bool next_call = true) {
  BbsDir dir;
  SetUpState(dir, state, kind, next_call);
  *shown = dir.Run();
  const auto after = dir.Snapshot();
  return std::map<std::string, std::string>(after.begin(), after.end());
}

// A second crash while the next call finishes the crashed run: the next call is recorded on
// `crashed`, and at crash points spread over its finishing (up to the sync that makes the
// removal of the crashed run's record durable) one state is built and the next call runs
// again on it: the files are those of the crashed run done whole and then the next call. Returns
// how many states were run.
int CheckSecondCrash(const std::map<std::string, std::string>& crashed, const CallKind& kind,
                     const std::map<std::string, std::string>& after_whole, std::mt19937& random) {
  BbsDir dir;
  SetUpState(dir, crashed, kind, true);
  const auto snapshot = dir.Snapshot();
  Recorder recorder(dir.root());
  dir.Run(test::TestNow(), 60000, &recorder);
  const std::vector<Operation>& ops = recorder.operations;
  size_t end = 0;
  bool removed = false;
  for (size_t i = 0; i < ops.size() && end == 0; ++i) {
    if (ops[i].kind == FileOperation::kRemove && ops[i].path == kRunRecordFileName) removed = true;
    if (removed && ops[i].kind == FileOperation::kSyncDir) end = i + 1;
  }
  EXPECT_GT(end, 0u) << "the next call did not finish the crashed run";
  int runs = 0;
  DiskModel model(snapshot);
  for (size_t point = 0; point <= end; ++point) {
    if (point > 0) model.Apply(ops[point - 1]);
    if (point % kSecondCrashStride != 0 && point != end) continue;
    std::uint64_t total = 0;
    const auto states = model.CrashStates(random, &total);
    if (states.empty()) continue;
    RunResult r;
    const auto files = NextCallOn(states[random() % states.size()], kind, &r, false);
    EXPECT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
    for (const auto& [path, content] : files) {
      EXPECT_EQ(Content(content), Lookup(after_whole, path))
          << path << " differs after a second crash at point " << point << " of " << end;
    }
    for (const auto& [path, content] : after_whole) {
      EXPECT_TRUE(files.contains(path)) << path << " is missing after a second crash";
    }
    if (::testing::Test::HasFailure()) return runs;
    ++runs;
  }
  return runs;
}

// The next call run on a crash state: it completes, and the files are those of the next
// call after the crashed run done whole, or (where the crash came before the run's record
// was on disk) after no such run at all: the crashed run is finished first, each of its
// steps once, and nothing of it is left over.
void CheckNextCall(const std::map<std::string, std::string>& crashed, const CallKind& kind,
                   const std::map<std::string, std::string>& after_whole,
                   const std::map<std::string, std::string>& after_none) {
  RunResult r;
  const auto files = NextCallOn(crashed, kind, &r);
  ASSERT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
  if (files == after_whole || files == after_none) return;
  const auto& closest =
      crashed.contains(std::string(kRunRecordFileName)) ? after_whole : after_none;
  for (const auto& [path, content] : files) {
    const Content wanted = Lookup(closest, path);
    ASSERT_EQ(Content(content), wanted) << path << " differs after the next call";
  }
  for (const auto& [path, content] : closest) {
    ASSERT_TRUE(files.contains(path)) << path << " is missing after the next call";
  }
}

void CheckCallKind(const CallKind& kind, Figures* figures) {
  BbsDir dir;
  Prepare(dir, kind);
  const auto snapshot = dir.Snapshot();
  const std::map<std::string, std::string> previous(snapshot.begin(), snapshot.end());
  Recorder recorder(dir.root());
  RunResult r = dir.Run(test::TestNow(), 60000, &recorder);
  ASSERT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
  const auto after = dir.Snapshot();
  const std::map<std::string, std::string> final_files(after.begin(), after.end());
  const std::vector<Operation>& ops = recorder.operations;

  // The paths any state may hold, and the model's view of the run, checked against the
  // disk: what the recording says the run did is what it did.
  std::set<std::string> paths;
  for (const auto& [path, content] : previous) paths.insert(path);
  for (const Operation& op : ops) {
    if (op.kind == FileOperation::kCreate) paths.insert(op.path);
    if (op.kind == FileOperation::kRename) paths.insert(op.target);
  }
  WholeContents whole;
  for (const auto& file : kAppended) {
    const Content before = Lookup(previous, file.path);
    const std::string kept = before ? UpToWritePosition(*before) : "";
    whole[file.path] = {before, kept};
  }
  {
    DiskModel model(snapshot);
    for (const Operation& op : ops) {
      model.Apply(op);
      if (op.kind == FileOperation::kClose && whole.contains(op.path)) {
        whole[op.path].insert(Lookup(model.Current(), op.path));
      }
    }
    ASSERT_EQ(model.Current(), final_files) << "the recording does not add up to the run";
  }
  if (kind.new_user) {
    ASSERT_NE(final_files.at("Quorvann.dat"), previous.at("Quorvann.dat"));
  }

  // The append in flight at each point: from its first write to its close.
  std::vector<std::string> in_flight(ops.size() + 1);
  {
    std::string open;
    for (size_t i = 0; i < ops.size(); ++i) {
      const Operation& op = ops[i];
      if (op.kind == FileOperation::kWrite && !op.path.ends_with(".tmp")) open = op.path;
      if (op.kind == FileOperation::kClose && op.path == open) open.clear();
      in_flight[i + 1] = open;
    }
  }

  // The scratch directory starts with its folders only; each state writes its files.
  BbsDir scratch_dir;
  Prepare(scratch_dir, kind);
  for (const std::string& path : paths) scratch_dir.Remove(path);
  Scratch scratch(scratch_dir);

  std::mt19937 random(20261222);
  std::vector<std::map<std::string, std::string>> next_call_states;
  DiskModel model(snapshot);
  for (size_t point = 0; point <= ops.size(); ++point) {
    if (point > 0) model.Apply(ops[point - 1]);
    std::uint64_t total = 0;
    const auto states = model.CrashStates(random, &total);
    ++figures->crash_points;
    if (total >= kAllStatesBelow) ++figures->sampled_points;
    for (size_t s = 0; s < states.size(); ++s) {
      scratch.Set(states[s], paths);
      const auto files = ReadBack(scratch_dir, paths);
      const std::string problem =
          CheckState(files, previous, final_files, whole, in_flight[point], point == ops.size());
      ++figures->states_checked;
      if (!problem.empty()) {
        const Operation& last = ops[point == 0 ? 0 : point - 1];
        FAIL() << kind.name << ": crash after operation " << point << " of " << ops.size() << " ("
               << FileOperationName(last.kind) << " " << last.path << "), state " << s << " of "
               << states.size() << ": " << problem;
      }
    }
    // One state of each point taken, for the next call.
    if (point % std::max<size_t>(1, ops.size() / kNextCalls) == 0 && !states.empty()) {
      next_call_states.push_back(states[random() % states.size()]);
    }
  }
  RunResult shown;
  const auto after_whole = NextCallOn(final_files, kind, &shown);
  const auto after_none = NextCallOn(previous, kind, &shown);
  int second_crashes = 0;
  for (const auto& state : next_call_states) {
    CheckNextCall(state, kind, after_whole, after_none);
    if (::testing::Test::HasFatalFailure()) return;
    ++figures->next_calls;
    if (!state.contains(std::string(kRunRecordFileName))) continue;
    ++figures->finishing;
    // A few of them crash again while finishing.
    if (figures->finishing % kSecondCrashEvery == 1) {
      figures->second_crashes += CheckSecondCrash(state, kind, after_whole, random);
      if (::testing::Test::HasFailure()) return;
      ++second_crashes;
    }
  }
  EXPECT_GT(second_crashes, 0);
}

TEST(CrashStates, EveryCrashPointLeavesEveryFileWhole) {
  const auto start = std::chrono::steady_clock::now();
  for (const CallKind& kind : kCallKinds) {
    SCOPED_TRACE(kind.name);
    Figures figures;
    CheckCallKind(kind, &figures);
    if (HasFatalFailure()) return;
    std::cout << "[ crash    ] " << kind.name << ": " << figures.crash_points << " crash points, "
              << figures.states_checked << " states checked (" << figures.sampled_points
              << " points sampled), " << figures.next_calls << " next calls run ("
              << figures.finishing << " of them finishing the crashed run first; "
              << figures.second_crashes << " states of a second crash while finishing run again)\n";
  }
  std::cout << "[ crash    ] "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count()
            << " ms in all\n";
}

}  // namespace
}  // namespace quorvane
