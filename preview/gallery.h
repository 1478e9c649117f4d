// The gallery page: one HTML file without scripts that shows every picture with its
// file's name, size and time, and says for every screen without a picture why.
#pragma once

#include <string>
#include <string_view>

#include "catalogue.h"

namespace quorvane::preview {

// Text for an HTML page: &, <, >, " and ' escaped; bytes that are not UTF-8 shown as U+FFFD.
std::string HtmlText(std::string_view text);

// A file name as a relative link: every byte but letters, digits and "-._~" percent-encoded.
std::string LinkTo(std::string_view file_name);

// The page for `catalogue`, whose pictures lie beside it. `source` says what was drawn
// (the BBS directory or "files named on the command line"), `made` when.
std::string GalleryHtml(const Catalogue& catalogue, std::string_view source, std::string_view made);

}  // namespace quorvane::preview
