// Texts for the sysop's terminal, as the setup check writes them: values read from the
// BBS's files (CP437) and host paths, both shown as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_names.h"

namespace quorvane {

// A value read from one of the BBS's files: CP437 bytes, shown as UTF-8 with control
// bytes as their glyphs, so that a stray tab or escape shows.
std::string Shown(std::string_view cp437);
// The same in double quotes.
std::string Quoted(std::string_view cp437);

// A host path: its UTF-8 as it is, any other byte as its CP437 glyph; a path from the
// working directory without its leading "./".
std::string HostShown(std::string_view path);

// The folder of a host path as shown: "this directory" for the working directory.
std::string FolderShown(const std::string& host_path);

// "1 line", "3 lines".
std::string Plural(std::uint64_t n, std::string_view one, std::string_view many);

// `text` filled out with spaces to `width`, and at least one space after it.
std::string Padded(std::string text, size_t width);

}  // namespace quorvane
