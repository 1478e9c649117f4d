// The process calls of the test helper on Windows: CreateProcessW, waiting on the process
// handle, TerminateProcess, and the process's handles looked at one by one.
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// The exit code of a run ended by Kill (a run of the program always exits with 0).
constexpr UINT kKilledExitCode = 0xDEAD;

std::wstring Wide(const std::string& text) { return fs::path(text).wstring(); }

fs::path ProgramPath(const std::string& binary) {
  fs::path path(binary);
  if (path.is_absolute()) return path;
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path() / path;
}

HANDLE OpenNul() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

// One argument as the C runtime of the started program takes it apart again: in quotes,
// a quote and the backslashes before it (or before the closing quote) escaped.
std::wstring Quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// Starts the program in `dir` with `out` (inheritable) as its standard output. No console:
// the program sees a file or a pipe, as it does when a BBS redirects it.
Process Start(const std::string& binary, const std::string& dir, HANDLE out,
              const std::vector<std::string>& args = {}, HANDLE err = INVALID_HANDLE_VALUE) {
  const std::wstring program = ProgramPath(binary).wstring();
  std::wstring command = Quoted(program);
  for (const std::string& arg : args) command += L" " + Quoted(Wide(arg));
  HANDLE nul = OpenNul();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = out == INVALID_HANDLE_VALUE ? nul : out;
  startup.hStdError = err == INVALID_HANDLE_VALUE ? nul : err;
  PROCESS_INFORMATION info{};
  const std::wstring directory = Wide(dir);
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                DETACHED_PROCESS, nullptr, directory.c_str(), &startup, &info);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) return Process{};
  CloseHandle(info.hThread);
  return Process{static_cast<long>(info.dwProcessId),
                 reinterpret_cast<std::intptr_t>(info.hProcess), binary};
}

HANDLE Native(const Process& process) { return reinterpret_cast<HANDLE>(process.handle); }

// Reads `pipe` to its end into `text`.
void ReadAll(HANDLE pipe, std::string& text) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
}

// Volume and file index: the same file whatever path names it.
bool Identity(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, info);
}

}  // namespace

Process StartProgram(const std::string& binary, const std::string& dir, const std::string& output) {
  HANDLE out = INVALID_HANDLE_VALUE;
  if (!output.empty()) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    out = CreateFileW(Wide(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return Process{};
  }
  Process process = Start(binary, dir, out);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return process;
}

ProgramEnd WaitFor(Process& process) {
  ProgramEnd end;
  if (process.handle == -1) return end;
  HANDLE handle = Native(process);
  WaitForSingleObject(handle, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(handle, &code)) {
    if (code == kKilledExitCode) {
      end.ended_by = Ending::kKill;
    } else {
      end.exited = true;
      end.code = static_cast<int>(code);
    }
  }
  CloseHandle(handle);
  process.handle = -1;
  return end;
}

bool CanEnd(Ending ending) { return ending == Ending::kKill; }

void End(const Process& process, Ending ending) {
  if (ending == Ending::kKill && process.handle != -1) {
    TerminateProcess(Native(process), kKilledExitCode);
  }
}

bool HasEnded(const Process& process) {
  return process.handle == -1 || WaitForSingleObject(Native(process), 0) == WAIT_OBJECT_0;
}

// Windows lists no process's open files; each handle value the process may hold is
// duplicated into this one and compared with the file.
bool HasOpen(const Process& process, const std::string& path) {
  HANDLE wanted =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (wanted == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION want{};
  bool known = Identity(wanted, &want);
  CloseHandle(wanted);
  if (!known) return false;
  constexpr std::uintptr_t kHighestHandle = 0x4000;
  for (std::uintptr_t value = 4; value <= kHighestHandle; value += 4) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(Native(process), reinterpret_cast<HANDLE>(value), GetCurrentProcess(),
                         &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool same = Identity(copy, &info) && info.dwVolumeSerialNumber == want.dwVolumeSerialNumber &&
                info.nFileIndexHigh == want.nFileIndexHigh &&
                info.nFileIndexLow == want.nFileIndexLow;
    CloseHandle(copy);
    if (same) return true;
  }
  return false;
}

ProgramOutput RunProgram(const std::string& binary, const std::string& dir,
                         const std::vector<std::string>& args) {
  ProgramOutput out;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  HANDLE error_read = nullptr;
  HANDLE error_write = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return out;
  if (!CreatePipe(&error_read, &error_write, &inherit, 0)) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    return out;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
  Process process = Start(binary, dir, write_end, args, error_write);
  CloseHandle(write_end);
  CloseHandle(error_write);
  {
    Watchdog watchdog(process, std::chrono::seconds(30));
    std::thread errors([&] { ReadAll(error_read, out.errors); });
    ReadAll(read_end, out.text);
    errors.join();
    CloseHandle(read_end);
    CloseHandle(error_read);
  }
  out.end = WaitFor(process);
  return out;
}

ProgramEnd RunWithBrokenOutput(const std::string& binary, const std::string& dir,
                               BrokenOutput how) {
  const std::wstring program = ProgramPath(binary).wstring();
  std::wstring command = L"\"" + program + L"\"";
  HANDLE write_end = nullptr;
  if (how == BrokenOutput::kClosedPipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return ProgramEnd{};
    CloseHandle(read_end);  // nobody reads: a write fails with ERROR_NO_DATA
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // none given, or only the pipe
  startup.hStdOutput = write_end;
  PROCESS_INFORMATION info{};
  const std::wstring directory = Wide(dir);
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                DETACHED_PROCESS, nullptr, directory.c_str(), &startup, &info);
  if (write_end != nullptr) CloseHandle(write_end);
  if (!started) return ProgramEnd{};
  CloseHandle(info.hThread);
  Process process{static_cast<long>(info.dwProcessId),
                  reinterpret_cast<std::intptr_t>(info.hProcess), binary};
  return WaitFor(process);
}

}  // namespace quorvane::test
