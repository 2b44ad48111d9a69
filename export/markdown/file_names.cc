// Export file names from slugs.
#include "export/file_names.h"

#include <cmath>
#include <ctime>

#include "compile_walk.h"
#include "export/slug.h"
#include "model/slug.h"

namespace velisk::exporter {
namespace {

using internal::isBlank;

std::string utcDate(double ms) {
  // Rounds down so that times before 1970 keep their date: -500 ms gives second -1, on 1969-12-31,
  // where a plain cast would give 0 and the next day.
  std::time_t seconds = static_cast<std::time_t>(std::floor(ms / 1000));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

}  // namespace

// The namespace is spelled out here and at the calls, since a bare bookSlug with a model::Project
// argument could also find the one in model.
std::string bookSlug(const model::Project& project) { return model::bookSlug(project); }

std::string scopedStem(const model::Project& project, const std::optional<std::string>& from) {
  std::string stem = exporter::bookSlug(project);
  if (!from || *from == project.rootId) return stem;
  const model::Node* scope = project.node(*from);
  // An id the project does not know falls back to the book's stem.
  return scope ? stem + " — " + slugOf(scope->title) : stem;
}

std::string versionName(const model::Project& project, const model::CheckpointRecord& checkpoint,
                        std::string_view extension) {
  std::string name = exporter::bookSlug(project) + "-" + utcDate(checkpoint.at);
  if (!isBlank(checkpoint.label)) name += "-" + slugOf(checkpoint.label);
  return name + "." + std::string(extension);
}

}  // namespace velisk::exporter
