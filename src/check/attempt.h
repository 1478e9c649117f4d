// The one place where the setup check turns a failure of the run's own code into its
// text: each of its readings goes through Attempted, and the check goes on with what it
// has.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "platform/failure.h"

namespace quorvane {

// What the run's own code gave the check, or why it failed.
template <typename Value>
struct Attempt {
  std::optional<Value> value;
  std::optional<std::string> failure;  // when there is no value
};

template <typename Read>
Attempt<std::invoke_result_t<Read>> Attempted(Read read) {
  try {
    return {read(), std::nullopt};
  } catch (const RunFailure& failure) {
    return {std::nullopt, std::string(failure.what())};
  }
}

}  // namespace quorvane
