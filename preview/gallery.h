// The gallery page: one HTML file without scripts that shows every picture with its
// file's name, size and time (and its SAUCE record's title, author, group and date), and
// says for every screen without a picture why.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "sauce.h"

namespace quorvane::preview {

// Text for an HTML page: &, <, >, " and ' escaped; bytes that are not UTF-8 shown as U+FFFD.
std::string HtmlText(std::string_view text);

// A file name as a relative link: every byte but letters, digits and "-._~" percent-encoded.
std::string LinkTo(std::string_view file_name);

// The SAUCE records found in the files drawn, by their slot in the catalogue.
using SlotSauces = std::map<const Slot*, Sauce>;

// The page for `catalogue`, whose pictures lie beside it. `source` says what was drawn
// (the BBS directory or "files named on the command line"), `made` when; `sauces` holds the
// records of the slots that have one.
std::string GalleryHtml(const Catalogue& catalogue, std::string_view source, std::string_view made,
                        const SlotSauces& sauces = {});

}  // namespace quorvane::preview
