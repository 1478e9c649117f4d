// The clock the run takes its date and time texts from.
#pragma once

namespace quorvane {

// Local date and time of day, with hundredths of a second.
struct ClockReading {
  int year = 0;    // four digits
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-59
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
};

// The host's local time.
class SystemClock : public Clock {
 public:
  ClockReading Now() override;
};

// A clock that always reads the same moment; for tests.
class FixedClock : public Clock {
 public:
  explicit FixedClock(ClockReading reading) : reading_(reading) {}
  ClockReading Now() override { return reading_; }

 private:
  ClockReading reading_;
};

}  // namespace quorvane
