/*
 * Turns the record of a run into bytes and back, together with the short notes that mark its steps
 * as done. EncodeRunRecord wraps the body in a header and a checksum, and EncodeStepDone makes a
 * note that belongs behind it, so progress is added without rewriting the record. DecodeRunRecord
 * accepts nothing before header, length and checksum agree, then applies the notes to `done`.
 * Writer and Reader mirror each other call for call, since the bytes carry no field names.
 */
#include "run/run_record.h"

namespace quorvane {
namespace {

// The record: the magic, the version, the body's length, the body, its checksum; then the
// notes, each "D", the step's number (two bytes) and a check byte.
constexpr std::string_view kMagic = "QVRUNREC";
constexpr char kDoneNote = 'D';
// One byte of tag, two of step number, one of check: what EncodeStepDone writes and the loop in
// DecodeRunRecord steps by.
constexpr size_t kNoteSize = 4;

// Builds the bytes low byte first by shifting, whatever the machine's own byte order: U16(0x0102)
// gives 02 01.
class Writer {
 public:
  void U8(unsigned value) { out_.push_back(static_cast<char>(value & 0xFF)); }
  void U16(unsigned value) {
    U8(value);
    U8(value >> 8);
  }
  void U64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(value >> (8 * i)));
  }
  void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
  void Text(std::string_view text) {
    U64(text.size());
    out_.append(text);
  }
  void Flag(std::optional<bool> flag) { U8(!flag ? 2u : *flag ? 1u : 0u); }
  // An absent value still takes its eight bytes, as zero; the byte before it tells it from a real
  // 0.
  void Maybe(std::optional<std::uint64_t> value) {
    U8(value ? 1u : 0u);
    U64(value.value_or(0));
  }
  // The buffer itself, for appending bytes without a length before them and for moving the result
  // out.
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

// Reads what Writer wrote; any read past the end marks the reader failed.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}
  bool ok() const { return ok_; }
  size_t at() const { return at_; }

  // A read past the end gives 0 and does not advance, so at_ never exceeds the size. The failure
  // sticks, which lets callers read many fields and ask ok() once.
  unsigned U8() {
    if (at_ >= in_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<unsigned char>(in_[at_++]);
  }
  unsigned U16() {
    // Read in a statement of its own because C++ does not fix which operand of | is evaluated
    // first.
    const unsigned low = U8();
    return low | (U8() << 8);
  }
  std::uint64_t U64() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(U8()) << (8 * i);
    return value;
  }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  std::string Text() {
    const std::uint64_t size = U64();
    // Compared with what is left instead of adding to at_, since a huge damaged size could
    // overflow the sum.
    if (!ok_ || size > in_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string text(in_.substr(at_, static_cast<size_t>(size)));
    at_ += static_cast<size_t>(size);
    return text;
  }
  std::optional<bool> Flag() {
    const unsigned value = U8();
    if (value > 2) ok_ = false;
    if (value == 2) return std::nullopt;
    return value == 1;
  }
  std::optional<std::uint64_t> Maybe() {
    const bool there = U8() == 1;
    const std::uint64_t value = U64();
    if (!there) return std::nullopt;
    return value;
  }

 private:
  std::string_view in_;
  size_t at_ = 0;
  bool ok_ = true;
};

void WriteClock(Writer& w, const ClockReading& c) {
  for (int value : {c.year, c.month, c.day, c.hour, c.minute, c.second, c.hundredths}) {
    w.I64(value);
  }
}

ClockReading ReadClock(Reader& r) {
  ClockReading c;
  for (int* value : {&c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second, &c.hundredths}) {
    *value = static_cast<int>(r.I64());
  }
  return c;
}

// The order here is the format, and ReadBody must follow it exactly. The configuration texts come
// in ConfigTable's order, so a change to that table changes the layout too. `done` is left out:
// the notes alone carry it.
std::string Body(const RunRecord& record) {
  Writer w;
  w.I64(record.process_id);
  for (const ConfigLine& line : ConfigTable()) w.Text(ValueOf(record.config, line));
  const CallerInfo& c = record.caller;
  for (const std::string* text : {&c.UserNumber, &c.UserName, &c.PhoneNumber, &c.CallingFrom,
                                  &c.Birthdate, &c.NodeNumber, &c.BaudRate, &c.Alias}) {
    w.Text(*text);
  }
  w.I64(c.SecurityLevel);
  w.Flag(c.NewUserFlag);
  w.Flag(c.DropCarrierFlag);
  w.I64(c.CallerCallsToday);
  w.I64(c.TotalCallsToday);
  const LogScanResult& s = record.scan;
  w.Flag(s.FoundAny);
  w.Flag(s.NewUserFlag);
  w.Flag(s.DropCarrierFlag);
  w.I64(s.CallerCallsToday);
  w.I64(s.TotalCallsToday);
  w.Text(record.today_text);
  WriteClock(w, record.clock);
  w.U64(record.steps.size());
  for (const StepFacts& step : record.steps) {
    w.Flag(step.existed);
    w.Maybe(step.checksum);
    w.Maybe(step.append_at);
  }
  return std::move(w.bytes());
}

// False leaves `record` partly filled, so the caller must drop it.
bool ReadBody(std::string_view bytes, RunRecord* record) {
  Reader r(bytes);
  record->process_id = static_cast<long>(r.I64());
  for (const ConfigLine& line : ConfigTable()) record->config.*line.field = r.Text();
  CallerInfo& c = record->caller;
  for (std::string* text : {&c.UserNumber, &c.UserName, &c.PhoneNumber, &c.CallingFrom,
                            &c.Birthdate, &c.NodeNumber, &c.BaudRate, &c.Alias}) {
    *text = r.Text();
  }
  c.SecurityLevel = static_cast<std::int32_t>(r.I64());
  c.NewUserFlag = r.Flag().value_or(false);
  c.DropCarrierFlag = r.Flag();
  c.CallerCallsToday = r.I64();
  c.TotalCallsToday = r.I64();
  LogScanResult& s = record->scan;
  s.FoundAny = r.Flag().value_or(false);
  s.NewUserFlag = r.Flag();
  s.DropCarrierFlag = r.Flag();
  s.CallerCallsToday = r.I64();
  s.TotalCallsToday = r.I64();
  record->today_text = r.Text();
  record->clock = ReadClock(r);
  const std::uint64_t steps = r.U64();
  // Each step takes 19 bytes (1 + 9 + 9), so a count above the body's length cannot be true;
  // refusing it here keeps resize from a huge allocation.
  if (!r.ok() || steps > bytes.size()) return false;
  record->steps.resize(static_cast<size_t>(steps));
  for (StepFacts& step : record->steps) {
    step.existed = r.Flag().value_or(false);
    step.checksum = r.Maybe();
    step.append_at = r.Maybe();
  }
  // Bytes left over mean a different layout and fail as surely as missing ones.
  return r.ok() && r.at() == bytes.size();
}

// Mixes the tag and both number bytes with a constant, so that a run of zero bytes is no note.
// Step 3 gives 44h ^ 03h ^ 00h ^ 5Ah = 1Dh, and its note is 44 03 00 1D.
unsigned NoteCheck(size_t step) {
  return (static_cast<unsigned>(kDoneNote) ^ (step & 0xFF) ^ ((step >> 8) & 0xFF) ^ 0x5Au) & 0xFF;
}

}  // namespace

std::uint64_t ContentChecksum(std::string_view bytes) {
  // FNV-1a over the bytes, then the length folded in.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    // Through unsigned char, as a signed char of 80h or more would flip the upper bits of the hash
    // too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash ^ (static_cast<std::uint64_t>(bytes.size()) * 0x9E3779B97F4A7C15ull);
}

std::string EncodeRunRecord(const RunRecord& record) {
  const std::string body = Body(record);
  Writer w;
  w.bytes().append(kMagic);
  w.U16(kRunRecordVersion);
  w.U64(body.size());
  w.bytes().append(body);
  w.U64(ContentChecksum(body));
  return std::move(w.bytes());
}

std::string EncodeStepDone(size_t step) {
  Writer w;
  w.U8(static_cast<unsigned char>(kDoneNote));
  w.U16(static_cast<unsigned>(step));
  w.U8(NoteCheck(step));
  return std::move(w.bytes());
}

// On failure `why` gets a clause for a message; on success it is left alone.
std::optional<RunRecord> DecodeRunRecord(std::string_view bytes, std::string* why) {
  if (!bytes.starts_with(kMagic)) {
    *why = "it is not a record of a run";
    return std::nullopt;
  }
  Reader r(bytes.substr(kMagic.size()));
  const unsigned version = r.U16();
  const std::uint64_t size = r.U64();
  if (!r.ok()) {
    *why = "it is cut short";
    return std::nullopt;
  }
  // Judged before the length and checksum, so a newer layout is reported as newer and not as
  // damaged.
  if (version > kRunRecordVersion) {
    *why = "it was written by a newer version of the program (record version " +
           std::to_string(version) + ")";
    return std::nullopt;
  }
  const size_t body_at = kMagic.size() + r.at();
  // The first test keeps the subtraction in the second from wrapping; the 8 is the checksum's
  // size.
  if (size > bytes.size() - body_at || bytes.size() - body_at - size < 8) {
    *why = "it is cut short";
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(body_at, static_cast<size_t>(size));
  Reader sum(bytes.substr(body_at + body.size(), 8));
  RunRecord record;
  // The checksum goes first, so ReadBody only parses bytes that match it.
  if (sum.U64() != ContentChecksum(body) || !ReadBody(body, &record)) {
    *why = "it is damaged";
    return std::nullopt;
  }
  record.done.assign(record.steps.size(), false);
  std::string_view notes = bytes.substr(body_at + body.size() + 8);
  // Notes may come in any order or twice. The first bad one ends the reading, and steps without a
  // good note before it stay not done.
  while (notes.size() >= kNoteSize) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(notes[i]); };
    const size_t step = b(1) | (static_cast<size_t>(b(2)) << 8);
    if (b(0) != static_cast<unsigned char>(kDoneNote) || b(3) != NoteCheck(step) ||
        step >= record.done.size()) {
      break;  // a note cut short, or what a power cut left of one
    }
    record.done[step] = true;
    notes.remove_prefix(kNoteSize);
  }
  return record;
}

}  // namespace quorvane
