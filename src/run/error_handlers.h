// The error handlers: the two messages each phase shows when it fails.
//
// The messages are the program's fixed texts, spelling and capitals included
// ("OCCURED", "PLease", "coorect"): sysops and their BBS documentation know them as they
// stand, so they are not to be corrected.
#pragma once

#include <string_view>

#include "inputs/run_plan.h"
#include "platform/failure.h"

namespace quorvane {

struct ErrorHandler {
  std::string_view missing_file;
  std::string_view other;

  std::string_view Message(FailureKind kind) const {
    return kind == FailureKind::kMissingFile ? missing_file : other;
  }
};

inline constexpr ErrorHandler kConfigHandler{
    "ERROR...Quorvane.cfg is not in this directory please make sure it is here in the directory",
    "AN ERROR HAS OCCURED .....PLease make sure all files necessary are here and all paths are "
    "correct"};
inline constexpr ErrorHandler kDropFileHandler{
    "ERROR.....Tribbs.sys not found please make sure it is in this directory",
    "ERROR.....Tribbs.sys is incomplete please make sure it has all its lines"};
inline constexpr ErrorHandler kExcludeListHandler{
    "ERROR....Exclude flag is on but Qvexclud.txt is missing please fix",
    "ERROR.....Please make sure all paths and information is coorect in your Quorvane.cfg file"};
inline constexpr ErrorHandler kCallersLogHandler{
    "ERROR.....callers.log not found please check LogDir in your Quorvane.cfg",
    "ERROR.....callers.log could not be read please check it and LogDir in your Quorvane.cfg"};
inline constexpr ErrorHandler kHistoryHandler{
    "ERROR.....Quorvane.dat not found please make sure it is in this directory",
    "ERROR....Please make sure all paths in your Quorvane.cfg are correct"};
inline constexpr ErrorHandler kNewUserScreensHandler{
    "ERROR.....Path not found for New User Welcome Screens please make sure all paths are "
    "correct",
    "ERROR....Please make sure all paths in your Quorvane.cfg are correct"};
inline constexpr ErrorHandler kDropCarrierScreensHandler{
    "ERROR.....Path not found for Drop Carrier Screens please make sure all paths are correct",
    "ERROR....Please make sure all paths in your Quorvane.cfg are correct"};

// Shown when another node holds the bulletins longer than a run waits for them.
inline constexpr std::string_view kBusyMessage =
    "ERROR....Another node is still updating the bulletins, nothing was changed";

// The handler a plan's step names.
constexpr const ErrorHandler& HandlerOf(HandlerId id) {
  switch (id) {
    case HandlerId::kConfig:
      return kConfigHandler;
    case HandlerId::kDropFile:
      return kDropFileHandler;
    case HandlerId::kExcludeList:
      return kExcludeListHandler;
    case HandlerId::kCallersLog:
      return kCallersLogHandler;
    case HandlerId::kHistory:
      return kHistoryHandler;
    case HandlerId::kNewUserScreens:
      return kNewUserScreensHandler;
    case HandlerId::kDropCarrierScreens:
      break;
  }
  return kDropCarrierScreensHandler;
}

}  // namespace quorvane
