// The small box the export tests write out, built through the model.
#pragma once

#include <memory>
#include <string>

#include "model/project_model.h"

namespace velisk::exporter::testing {

struct FixtureBox {
  std::unique_ptr<model::ProjectModel> model;
  std::string arrival, station, untitled, part1, slash, question, epilogue, idea;
};

// "My Novel" by "Ann Écrivain" with a book style:
//   01 Arrival/ (synopsis)       01 The station (a note alone on its line)
//                                02 (no title, a footnote)
//   02 Part 1/                   01 a/b: c? (a note inside a line)
//                                02 ? (empty, left out of compiles)
//   03 Epilogue
//   inbox: 01 Idea (a note at the end)
inline FixtureBox makeFixtureBox() {
  FixtureBox box;
  box.model = model::ProjectModel::create();
  model::ProjectModel& m = *box.model;
  const std::string root = m.rootId();
  (void)m.setTitle(root, "My Novel");
  model::MetaPatch rootMeta;
  rootMeta.author = std::optional<std::string>("Ann Écrivain");
  rootMeta.bookStyle = std::optional<crdt::ValueMap>(crdt::ValueMap{
      {"template", crdt::Value(std::string("classic"))}, {"fontSize", crdt::Value(11.5)}});
  (void)m.setMeta(root, rootMeta);
  box.arrival = *m.addFolder(root, "Arrival");
  model::MetaPatch synopsis;
  synopsis.synopsis = std::optional<std::string>("She comes home.");
  (void)m.setMeta(box.arrival, synopsis);
  box.station = *m.addDoc(box.arrival, "The station",
                          u"She stepped *down*.\n%%fix this%%\nThe train left. **loud**");
  box.untitled = *m.addDoc(box.arrival, "", u"No title here [^1].\n\n[^1]: A note.");
  box.part1 = *m.addFolder(root, "Part 1");
  box.slash = *m.addDoc(box.part1, "a/b: c?", u"Text with a %%hidden%% note.");
  box.question = *m.addDoc(box.part1, "?", u"");
  model::MetaPatch excluded;
  excluded.includeInCompile = std::optional<bool>(false);
  (void)m.setMeta(box.question, excluded);
  box.epilogue = *m.addDoc(root, "Epilogue", u"The end.");
  box.idea = *m.addDoc(m.inboxId(), "Idea", u"A loose idea %%todo%%");
  return box;
}

}  // namespace velisk::exporter::testing
