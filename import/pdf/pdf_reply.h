// The frames the PDF reader's child processes write and the parent checks as
// they come: every frame is a 4-byte length, then its kind and its fields
// (numbers in the machine's own order: both ends are the same program).
//   head: pages (u32), title (u32 length, UTF-8)
//   page: index (u32), words (u32), then per word its text (u32 length,
//         bytes), x, y, width, size (double) and flags (1 bold, 2 italic)
// A child may have been taken over by a hostile file, so nothing in a reply
// is trusted: lengths, counts and page numbers are checked, texts made valid
// UTF-8, numbers made finite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "import/pdf.h"

namespace velisk::import {

enum PdfFrame : char {
  kPdfFrameHead = 'T',
  kPdfFramePage = 'P',
  kPdfFrameUnopenable = 'U',
  kPdfFrameLocked = 'L',
};

inline constexpr std::size_t kMaxPdfReplyBytes = 256u << 20;  // all children together

// Collects the frames of `readers` children and hands each page to the sink
// once, as soon as its frame is whole.
class PdfReplyCollector {
 public:
  // `maxPages`: a document claiming more pages is refused.
  PdfReplyCollector(std::size_t readers, std::size_t maxPages, const PdfPageSink& sink);

  // Takes bytes read from child `reader`; a failure ends the whole read.
  Status take(std::size_t reader, std::string_view bytes);

  // After every child has ended: the document, when every page came.
  Result<PdfDocumentInfo> finish() const;

 private:
  struct Reader {
    std::string pending;  // the bytes of a frame not yet whole
    bool headSeen = false;
  };
  Status frameOf(Reader& reader, std::string_view frame);
  Status headOf(Reader& reader, std::string_view fields);
  Status pageOf(std::string_view fields);

  std::vector<Reader> readers_;
  std::size_t maxPages_;
  const PdfPageSink& sink_;
  PdfDocumentInfo info_;
  bool anyHead_ = false;
  std::vector<bool> seen_;
  std::size_t total_ = 0;
};

}  // namespace velisk::import
