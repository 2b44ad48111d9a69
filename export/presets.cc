// The fixed table of export presets.
#include "export/compile.h"

namespace velisk::exporter {

// Builds the table of presets on the first call and keeps it for the life of the program. The
// table is constant after that, so the pointers from findPreset and the reference from
// defaultPreset stay valid. A field that an entry does not set keeps the default of Preset.
const std::vector<Preset>& presets() {
  static const std::vector<Preset> table = [] {
    std::vector<Preset> t;
    Preset p;
    p = {};
    p.id = "manuscript-md";
    p.labelKey = "export_preset_manuscript_md";
    p.format = "markdown";
    p.destination = "self";
    p.lossNoteKey = "export_loss_note_status_labels";
    t.push_back(p);
    p = {};
    p.id = "continuous-md";
    p.labelKey = "export_preset_continuous_md";
    p.format = "markdown";
    p.destination = "self";
    p.includeTitles = false;
    p.sceneSeparator = "* * *";
    p.lossNoteKey = "export_loss_note_no_titles";
    t.push_back(p);
    // The reset is needed before each entry: without it this preset would take over includeTitles
    // = false and the "* * *" separator from the one before.
    p = {};
    p.id = "web-html";
    p.labelKey = "export_preset_web_html";
    p.format = "html";
    p.destination = "self";
    p.lossNoteKey = "export_loss_note_literal_markup";
    t.push_back(p);
    p = {};
    p.id = "manuscript-docx";
    p.labelKey = "export_preset_manuscript_docx";
    p.format = "docx";
    p.destination = "reader";
    p.lossNoteKey = "export_loss_note_literal_markup_no_break";
    t.push_back(p);
    p = {};
    p.id = "manuscript-standard-docx";
    p.labelKey = "export_preset_manuscript_standard";
    p.format = "docx";
    p.destination = "editor";
    p.sceneSeparator = "* * *";
    p.titlePage = true;
    p.includeToc = true;
    p.pageBreakBeforeChapter = true;
    p.lossNoteKey = "export_loss_note_literal_markup";
    t.push_back(p);
    p = {};
    p.id = "book-epub";
    p.labelKey = "export_preset_book_epub";
    p.format = "epub";
    p.destination = "kdp";
    p.sceneSeparator = "* * *";
    p.lossNoteKey = "export_loss_note_literal_markup";
    t.push_back(p);
    p = {};
    p.id = "relecture-docx";
    p.labelKey = "export_preset_relecture_docx";
    p.format = "docx";
    p.destination = "self";
    p.sceneSeparator = "* * *";
    // A line spacing set here takes the place of the book style's line height in looksOf.
    p.lineSpacing = 2;
    p.marginRightCm = 6;
    p.pageNumbers = true;
    p.lossNoteKey = "export_loss_note_literal_markup";
    t.push_back(p);
    return t;
  }();
  return table;
}

// Gives null for an unknown id, so an id that comes from outside the table must be checked before
// use.
const Preset* findPreset(std::string_view id) {
  for (const Preset& p : presets()) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// Dereferenced unchecked: renaming or removing "manuscript-docx" in the table means changing this
// line too.
const Preset& defaultPreset() { return *findPreset("manuscript-docx"); }

std::string_view blockKindName(BlockKind kind) {
  switch (kind) {
    case BlockKind::kHeading:
      return "heading";
    case BlockKind::kParagraph:
      return "paragraph";
    case BlockKind::kSeparator:
      return "separator";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new kind lacks its case.
  return "paragraph";
}

}  // namespace velisk::exporter
