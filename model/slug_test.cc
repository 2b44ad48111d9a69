/*
 * Checks slug text, including reserved names and empty results, and the file name assembled from
 * book title, checkpoint date and label.
 */
#include "model/slug.h"

#include <gtest/gtest.h>

#include "model/project_ops.h"

namespace velisk::model {
namespace {

TEST(Slug, Cases) {
  struct Case {
    const char* text;
    const char* slug;
  };
  // Œ and ß have no canonical decomposition, so they act as separators: a leading one vanishes, an
  // inner one leaves a dash.
  const Case cases[] = {
      {"Été à Paris", "ete-a-paris"}, {"Œuvre", "uvre"},          {"***", "untitled"},
      {"Con", "con-manuscrit"},       {"LPT3", "lpt3-manuscrit"}, {"com10", "com10"},
      {"  My Novel!  ", "my-novel"},  {"", "untitled"},           {"Straße 12", "stra-e-12"},
  };
  for (const Case& c : cases) EXPECT_EQ(slugOf(c.text), c.slug) << c.text;
}

TEST(Slug, VersionFileNameUsesTheBookTheUtcDateAndTheLabel) {
  Project unnamed = emptyProject("r", "i", "t");
  // The time is exactly midnight UTC, so a local date west of Greenwich would show the day before.
  CheckpointRecord cp{"cp-1", "Before the big cut", 1766275200000.0, {}, false};
  EXPECT_EQ(versionFileName(unnamed, cp, "docx"), "untitled-2025-12-21-before-the-big-cut.docx");
  auto project = ProjectModel::create();
  ASSERT_TRUE(project->setTitle(project->rootId(), " Le Rouge ").isOk());
  EXPECT_EQ(bookSlug(*project->toProject()), "le-rouge");
}

}  // namespace
}  // namespace velisk::model
