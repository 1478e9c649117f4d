/*
 * Joins paths by plain concatenation and finds a rendering's texts in one constant table, using
 * the enumeration value itself as the index.
 */
#include "common/file_names.h"

#include <iterator>

namespace quorvane {

// Nothing is put between the two parts, so log_dir must end in its own separator: "LOGS\" gives
// "LOGS\callers.log".
std::string CallersLogPath(std::string_view log_dir) {
  return std::string(log_dir) + std::string(kCallersLogFileName);
}

namespace {

// Each rendering's extension and names, in the order of the enumeration.
struct RenderingTexts {
  Rendering rendering;
  std::string_view extension;
  std::string_view short_name;
  std::string_view full_name;
};

// A new enumerator needs its row here: InOrder checks the rows present, not that every enumerator
// has one.
constexpr RenderingTexts kRenderingTexts[] = {
    {Rendering::kAnsi, ".ans", "ANSI", "ANSI"},
    {Rendering::kPlain, ".bbs", "plain", "plain"},
    {Rendering::kRip, ".rip", "RIP", "RIPscrip"},
};

// Runs at compile time because TextsOf does no search: with the first two rows swapped, row 0
// would hold kPlain (1) and the build would stop.
constexpr bool InOrder() {
  for (size_t n = 0; n < std::size(kRenderingTexts); ++n) {
    if (static_cast<size_t>(kRenderingTexts[n].rendering) != n) return false;
  }
  return true;
}
static_assert(InOrder(), "the table lists the renderings in their order");

const RenderingTexts& TextsOf(Rendering rendering) {
  return kRenderingTexts[static_cast<size_t>(rendering)];
}

}  // namespace

std::string_view Extension(Rendering rendering) { return TextsOf(rendering).extension; }
std::string_view RenderingShortName(Rendering rendering) { return TextsOf(rendering).short_name; }
std::string_view RenderingFullName(Rendering rendering) { return TextsOf(rendering).full_name; }

std::string ScreenPath(std::string_view screen_dir, std::string_view base_name,
                       Rendering rendering) {
  std::string path(screen_dir);
  path += base_name;
  path += Extension(rendering);
  return path;
}

}  // namespace quorvane
