// Slugs through ICU's lower-casing and canonical decomposition.
#include "model/slug.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cmath>
#include <ctime>

namespace velisk::model {
namespace {

// Expects lower-case input. Matches com1 to com9 and lpt1 to lpt9, which Windows reserves, but not
// com0 or com10.
bool isReservedDeviceName(const std::string& s) {
  if (s == "con" || s == "prn" || s == "aux" || s == "nul") return true;
  return s.size() == 4 && (s.compare(0, 3, "com") == 0 || s.compare(0, 3, "lpt") == 0) &&
         s[3] >= '1' && s[3] <= '9';
}

std::string utcDate(double ms) {
  // Rounding down keeps times before 1970 on the right day: -1 ms becomes second -1, in 1969,
  // where a plain cast would give 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(ms / 1000));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

}  // namespace

std::string slugOf(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  // NFD splits é into e and U+0301, so the loop can skip the mark and keep the letter.
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) u = nfd->normalize(u, status);
  std::string slug;
  bool pendingDash = false;
  for (int32_t i = 0; i < u.length(); ++i) {
    char16_t c = u.charAt(i);
    if (c >= 0x0300 && c <= 0x036F) continue;  // combining marks vanish
    bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (!keep) {
      pendingDash = true;
      continue;
    }
    // A dash is written just before the next kept character, so runs collapse to one dash and none
    // leads or trails.
    if (pendingDash && !slug.empty()) slug.push_back('-');
    pendingDash = false;
    slug.push_back(static_cast<char>(c));
  }
  if (slug.empty()) return "untitled";
  if (isReservedDeviceName(slug)) slug += "-manuscrit";
  return slug;
}

std::string bookSlug(const Project& project) {
  const Node* root = project.node(project.rootId);
  std::string title = root ? root->title : "";
  auto first = title.find_first_not_of(" \t\n\r\f\v");
  title = first == std::string::npos
              ? ""
              : title.substr(first, title.find_last_not_of(" \t\n\r\f\v") - first + 1);
  // The title "Manuscript" counts as no title, so it gives "untitled".
  return slugOf(title == "Manuscript" ? "" : title);
}

std::string versionFileName(const Project& project, const CheckpointRecord& checkpoint,
                            std::string_view extension) {
  return bookSlug(project) + "-" + utcDate(checkpoint.at) + "-" + slugOf(checkpoint.label) + "." +
         std::string(extension);
}

}  // namespace velisk::model
