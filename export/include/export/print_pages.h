// The print's pages, laid out apart from drawing them: the PDF writer and
// the desktop's print dialog lay the book out with the same code and draw
// the very same pages, each onto whatever Cairo context they are given.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "base/status.h"
#include "export/print_writer.h"
#include "model/project.h"

namespace velisk::exporter {

class PrintPages {
 public:
  // Compiles the manuscript and reads its chapters into blocks (with soft
  // hyphens where the style hyphenates); nothing is laid out yet. Errors as
  // writePrintPdf's.
  static Result<std::unique_ptr<PrintPages>> prepare(const model::Project& project,
                                                     const PrintRequest& request);
  ~PrintPages();
  PrintPages(const PrintPages&) = delete;
  PrintPages& operator=(const PrintPages&) = delete;

  const std::string& title() const;
  const std::string& author() const;
  // The book's paper, in points: US letter for English, A4 otherwise.
  double width() const;
  double height() const;
  bool letter() const;

  // Lays out the next chapter, or the next 200 blocks of a long one (the
  // title page first); true once every page is laid out. Any thread, but
  // one at a time, as for drawPage.
  bool layOutSome();
  // The pages laid out so far, and how many of them are done (the last one
  // may still take lines until layOutSome says all are laid out).
  int pageCount() const;
  int finishedPages() const;

  // Draws page `index` (from 0) onto `cr`, scaled to fit an area of `width`
  // by `height` points at the context's origin and centred in it. Does not
  // end the page: the caller's surface does.
  void drawPage(cairo_t* cr, int index, double width, double height);
  // Lets go of the lines kept for the pages before `index` (a page drawn
  // again after this lays its lines out anew), so memory stays small.
  void release(int index);

 private:
  struct Impl;
  explicit PrintPages(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velisk::exporter
