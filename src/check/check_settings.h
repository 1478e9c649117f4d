// The setup check's view of Quorvane.cfg: the 21 settings listed with their meanings and
// values as a run reads them, the warnings about values that read other than they look,
// and the drive letters the paths use.
#pragma once

#include <string>
#include <vector>

#include "common/text_sink.h"
#include "inputs/bulletin_config.h"
#include "platform/files.h"

namespace quorvane {

// How a value reads in the listing: a switch as on or off, a template NONE as none, a
// folder left empty as this directory, a value with spaces around it in quotes.
std::string SettingShown(const ConfigLine& line, const std::string& value);

// "Settings in Quorvane.cfg": one row a line, its number, name, meaning and value.
void PrintSettings(const BulletinConfig& config, TextSink& out);

// A warning for each value that a run reads other than the sysop likely meant: spaces
// around it, a switch neither YES nor NO, a folder without its trailing separator.
std::vector<std::string> SettingWarnings(const BulletinConfig& config);

// The problem line of a Quorvane.cfg that has `lines.size()` lines, fewer than 21. When
// exactly one is missing and the values read as if one in the middle were left out (a
// switch where a name belongs, say), the line names the missing line and the values that
// moved; else it says which lines to add at the end.
std::string TooFewLinesProblem(const std::vector<std::string>& lines);

// "Drive letters": each letter the folders and templates use and the host folder it is.
void PrintDrives(const BulletinConfig& config, const DriveLookup& drives, TextSink& out);

}  // namespace quorvane
