/*
 * Builds the gallery page as one string from top to bottom: a picture count, the head with its
 * style sheet, a contents list, the catalogue's problems, then one figure for each slot.
 * GalleryHtml sets the order, and AppendSlot and AppendSauce add to the same string. Text from the
 * catalogue goes in through HtmlText and picture names through LinkTo, so a new field needs one of
 * the two as well. SAUCE records are found by the address of their slot, so the catalogue's slots
 * must stay where they are between filling that map and building the page.
 */
#include "gallery.h"

#include <cstdint>
#include <utility>

#include "common/utf8.h"

namespace quorvane::preview {

namespace {

// These names pair with the selectors in GalleryHtml's style sheet, such as ".stale img" and
// ".missing .blank", so change both together. The return after the switch covers a value that is
// none of the enumerators.
const char* StateClass(SlotState state) {
  switch (state) {
    case SlotState::kDraw:
      return "picture";
    case SlotState::kStale:
      return "picture stale";
    case SlotState::kOff:
      return "none off";
    case SlotState::kNotWritten:
      return "none unwritten";
    case SlotState::kMissing:
      return "none missing";
  }
  return "none";
}

// Built from the section's position, so two sections with the same heading still get different
// ids. Index 0 gives "section-1".
std::string Anchor(size_t index) { return "section-" + std::to_string(index + 1); }

// The record's fields that are not empty, on a line of their own.
void AppendSauce(std::string& page, const Sauce& sauce) {
  // Points at the record's own strings, and the order here is the order on the page.
  const std::pair<const char*, const std::string*> fields[] = {
      {"title", &sauce.title},
      {"author", &sauce.author},
      {"group", &sauce.group},
      {"date", &sauce.date},
  };
  std::string line;
  for (const auto& [name, value] : fields) {
    if (value->empty()) continue;
    // The separator goes in only before a second or later field, so a skipped empty field leaves
    // no stray dot: title and date alone are joined by one.
    if (!line.empty()) line += " &middot; ";
    line += std::string(name) + " <b>" + HtmlText(*value) + "</b>";
  }
  if (!line.empty()) page += "<br><span class=\"sauce\">" + line + "</span>";
}

// One slot: its picture (or why there is none) and its caption, which names the file once,
// as the configuration or the command line names it.
void AppendSlot(std::string& page, const Slot& slot, const SlotSauces& sauces) {
  page += "<figure class=\"";
  page += StateClass(slot.state);
  // A slot that should have a picture but has none becomes "picture failed" or "picture stale
  // failed", which the ".failed .blank" rule colours.
  if ((slot.state == SlotState::kDraw || slot.state == SlotState::kStale) && !slot.made) {
    page += " failed";
  }
  page += "\">\n";
  if (slot.made) {
    // LinkTo's output holds only letters, digits, "%", "/" and "-._~", so it can stand in an
    // attribute without HtmlText.
    std::string link = LinkTo(slot.picture);
    page += "<a href=\"" + link + "\"><img src=\"" + link + "\" width=\"" +
            std::to_string(slot.width) + "\" height=\"" + std::to_string(slot.height) +
            "\" alt=\"" + HtmlText(slot.label) + "\"></a>\n";
  } else {
    // For a slot that was to be drawn, the box only says that there is no picture, since the
    // reasons stand in the list of problems. For the other states the note itself is the reason.
    page +=
        "<div class=\"blank\">" +
        HtmlText(slot.state == SlotState::kDraw || slot.state == SlotState::kStale ? "no picture"
                                                                                   : slot.note) +
        "</div>\n";
  }
  page += "<figcaption><b>" + HtmlText(slot.label) + "</b> &middot; <code>" +
          HtmlText(slot.dos_name) + "</code>";
  // An empty host path means that there is no file to describe, so size, time, byte range and
  // SAUCE record are all left out.
  if (!slot.host_path.empty()) {
    page += "<br>" + std::to_string(slot.file_size) + " bytes &middot; " + HtmlText(slot.file_time);
    if (slot.part) {
      // `begin` counts from 0 and `end` is one past the last byte, while the page counts from 1
      // and includes both ends: 10 and 20 are shown as "bytes 11 to 20".
      page += " &middot; bytes " + std::to_string(slot.begin + 1) + " to " +
              std::to_string(slot.end) + " of the file as read";
    }
    if (slot.made) {
      page += " &middot; " + std::to_string(slot.width) + "&times;" + std::to_string(slot.height) +
              " pixels";
    }
    // The key is the slot's address, so `slot` must be the catalogue's own element; a copy would
    // find no record.
    auto sauce = sauces.find(&slot);
    if (sauce != sauces.end()) AppendSauce(page, sauce->second);
  }
  if (!slot.note.empty()) page += "<br><span class=\"mark\">" + HtmlText(slot.note) + "</span>";
  if (!slot.problems.empty()) {
    page += "\n<ul class=\"problems\">\n";
    for (const std::string& problem : slot.problems) page += "<li>" + HtmlText(problem) + "</li>\n";
    page += "</ul>";
  }
  page += "</figcaption>\n</figure>\n";
}

}  // namespace

std::string HtmlText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    // `continue` here goes on with the for loop, so an escaped character skips the UTF-8 check;
    // only the default case falls through to it.
    switch (c) {
      case '&':
        escaped += "&amp;";
        ++pos;
        continue;
      case '<':
        escaped += "&lt;";
        ++pos;
        continue;
      case '>':
        escaped += "&gt;";
        ++pos;
        continue;
      case '"':
        escaped += "&quot;";
        ++pos;
        continue;
      case '\'':
        escaped += "&#39;";
        ++pos;
        continue;
      default:
        break;
    }
    size_t length = Utf8SequenceLength(text, pos);
    auto byte = static_cast<std::uint8_t>(c);
    // Control bytes are replaced too, except tab and line feed; a carriage return is among those
    // replaced.
    if (length == 0 || (length == 1 && byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) {
      escaped += "\xEF\xBF\xBD";  // U+FFFD
      // A length of 0 still moves one byte on, which keeps the loop going and gives each bad byte
      // its own replacement.
      pos += length == 0 ? 1 : length;
      continue;
    }
    escaped.append(text.substr(pos, length));
    pos += length;
  }
  return escaped;
}

std::string LinkTo(std::string_view file_name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (char c : file_name) {
    // Unsigned, so that the shift below gives 0 to 15 even where char is signed: 0xCD picks
    // entries 12 and 13 and becomes "%CD".
    auto byte = static_cast<std::uint8_t>(c);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      link += c;
    } else {
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 0xF];
    }
  }
  // A name that starts with a letter and a colon would read as a URL scheme.
  return "./" + link;
}

std::string GalleryHtml(const Catalogue& catalogue, std::string_view source, std::string_view made,
                        const SlotSauces& sauces) {
  size_t pictures = 0;
  for (const Section& section : catalogue.sections) {
    // Counts the pictures made, not the slots due to be drawn, so a failed one is not in the
    // total.
    for (const Slot& slot : section.slots) pictures += slot.made ? 1 : 0;
  }
  // Kept unescaped here because it is escaped at both uses; escaping it twice would show "&amp;"
  // as text.
  std::string title = "Quorvane preview";
  if (!catalogue.title.empty()) title += ": " + catalogue.title;

  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<title>" + HtmlText(title) + "</title>\n";
  page +=
      "<style>\n"
      "body { background: #1c1c1c; color: #ddd; font-family: sans-serif; margin: 1em 2em; }\n"
      "a { color: #8cf; }\n"
      "h2 { border-bottom: 1px solid #555; margin-top: 2em; }\n"
      "figure { display: inline-block; vertical-align: top; margin: 0 1.5em 1.5em 0; }\n"
      "img { display: block; image-rendering: pixelated; border: 1px solid #444; }\n"
      "figcaption { max-width: 640px; font-size: 90%; margin-top: 0.3em; }\n"
      ".blank { width: 640px; padding: 2em 0; text-align: center; border: 1px dashed #666;"
      " color: #aaa; }\n"
      ".stale img { border: 3px solid #d90; }\n"
      ".mark { color: #fc6; }\n"
      ".missing .blank, .failed .blank, .problems { color: #f88; }\n"
      ".host { color: #888; font-size: 90%; }\n"
      ".sauce b { color: #fff; font-weight: normal; }\n"
      "</style>\n</head>\n<body>\n";
  page += "<h1>" + HtmlText(title) + "</h1>\n";
  page += "<p>" + std::to_string(pictures) + " pictures of " + HtmlText(source) + ", made " +
          HtmlText(made) + ". Each picture links to itself at full size.</p>\n";
  page += "<ul class=\"contents\">\n";
  // Uses the same indexes as the loop over the sections below, so each contents link meets its
  // heading's id.
  for (size_t i = 0; i < catalogue.sections.size(); ++i) {
    page += "<li><a href=\"#" + Anchor(i) + "\">" + HtmlText(catalogue.sections[i].heading) +
            "</a></li>\n";
  }
  page += "</ul>\n";
  if (!catalogue.problems.empty()) {
    page += "<h2>Problems</h2>\n<ul class=\"problems\">\n";
    for (const std::string& problem : catalogue.problems) {
      page += "<li>" + HtmlText(problem) + "</li>\n";
    }
    page += "</ul>\n";
  }
  for (size_t i = 0; i < catalogue.sections.size(); ++i) {
    const Section& section = catalogue.sections[i];
    page += "<h2 id=\"" + Anchor(i) + "\">" + HtmlText(section.heading) + "</h2>\n";
    if (!section.note.empty()) page += "<p class=\"mark\">" + HtmlText(section.note) + "</p>\n";
    for (const Slot& slot : section.slots) AppendSlot(page, slot, sauces);
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace quorvane::preview
