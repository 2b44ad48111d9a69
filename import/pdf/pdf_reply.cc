// The children's frames, checked as they come (see pdf_reply.h).
#include "pdf_reply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "import/safe_input.h"

namespace velisk::import {
namespace {

// Turns the raw byte streams of several child processes into checked PDF pages. Bytes are gathered
// per child until a length-prefixed frame is whole, then the frame's first byte picks a handler,
// which decodes the fields through a reader that consumes its view from the front. A child's head
// must come before its pages, because heads size the shared table of pages seen. The final check
// comes after all input and fails if a child or a page fell short.
class FieldReader {
 public:
  explicit FieldReader(std::string_view data) : data_(data) {}
  bool u32(std::uint32_t& value) { return raw(&value, sizeof value); }
  bool number(double& value) {
    if (!raw(&value, sizeof value)) return false;
    // A number that is not finite would break the ordering of words into lines.
    if (!std::isfinite(value)) value = 0;
    return true;
  }
  bool byte(unsigned char& value) { return raw(&value, 1); }
  bool text(std::string& value) {
    std::uint32_t n = 0;
    if (!u32(n) || n > data_.size()) return false;
    value = sanitizeUtf8(data_.substr(0, n));
    data_.remove_prefix(n);
    return true;
  }
  bool atEnd() const { return data_.empty(); }

 private:
  // Copies the bytes out rather than casting the pointer, since a field can start at any offset
  // and need not be aligned for its type.
  bool raw(void* out, std::size_t n) {
    if (data_.size() < n) return false;
    std::memcpy(out, data_.data(), n);
    data_.remove_prefix(n);
    return true;
  }
  std::string_view data_;
};

bool parseWords(FieldReader& in, std::vector<PdfItem>& items) {
  std::uint32_t count = 0;
  if (!in.u32(count)) return false;
  // The count is only a claim at this point, so at most 4096 slots are reserved ahead; a larger
  // true count simply grows the vector.
  items.reserve(std::min<std::uint32_t>(count, 1u << 12));
  for (std::uint32_t i = 0; i < count; ++i) {
    PdfItem item;
    unsigned char flags = 0;
    if (!in.text(item.str) || !in.number(item.x) || !in.number(item.y) || !in.number(item.width) ||
        !in.number(item.size) || !in.byte(flags)) {
      return false;
    }
    item.bold = flags & 1;
    item.italic = flags & 2;
    items.push_back(std::move(item));
  }
  return in.atEnd();
}

Status unreadable() { return Status::corruption(std::string(kPdfUnreadableMessage)); }

}  // namespace

// The sink is kept by reference, so it must outlive the collector.
PdfReplyCollector::PdfReplyCollector(std::size_t readers, std::size_t maxPages,
                                     const PdfPageSink& sink)
    : readers_(readers), maxPages_(maxPages), sink_(sink) {}

Status PdfReplyCollector::take(std::size_t reader, std::string_view bytes) {
  if (reader >= readers_.size()) return unreadable();
  total_ += bytes.size();
  if (total_ > kMaxPdfReplyBytes)
    return Status::invalidArgument(std::string(kTooLargeMessage) + ": the text of the PDF");
  std::string& pending = readers_[reader].pending;
  pending.append(bytes);
  std::size_t used = 0;
  while (pending.size() - used >= sizeof(std::uint32_t)) {
    std::uint32_t length = 0;
    std::memcpy(&length, pending.data() + used, sizeof length);
    // Subtracting from what is held avoids a sum with a claimed length. With 10 bytes pending and
    // a length of 8, 6 are left after the prefix, so the frame waits for 2 more.
    if (pending.size() - used - sizeof length < length) break;
    std::string_view frame(pending.data() + used + sizeof length, length);
    used += sizeof length + length;
    if (Status s = frameOf(readers_[reader], frame); !s.isOk()) return s;
  }
  // Each frame is a view into pending, so the used bytes are cut only after the loop is done with
  // them.
  pending.erase(0, used);
  return Status::ok();
}

Result<PdfDocumentInfo> PdfReplyCollector::finish() const {
  for (const Reader& reader : readers_) {
    if (!reader.headSeen || !reader.pending.empty())
      return Status::corruption(std::string(kPdfUnreadableMessage) + ": the reader stopped");
  }
  if (seen_.size() != info_.pages || std::count(seen_.begin(), seen_.end(), false) > 0)
    return unreadable();
  return info_;
}

Status PdfReplyCollector::frameOf(Reader& reader, std::string_view frame) {
  if (frame.empty()) return unreadable();
  switch (frame[0]) {
    case kPdfFrameLocked:
      return Status::invalidArgument(std::string(kPdfLockedMessage));
    case kPdfFrameHead:
      return headOf(reader, frame.substr(1));
    case kPdfFramePage:
      return reader.headSeen ? pageOf(frame.substr(1)) : unreadable();
    // An unopenable frame has no case of its own and ends here too, with the same message as an
    // unknown kind.
    default:
      return unreadable();
  }
}

Status PdfReplyCollector::headOf(Reader& reader, std::string_view fields) {
  FieldReader in(fields);
  std::uint32_t pages = 0;
  std::string title;
  if (reader.headSeen || !in.u32(pages) || !in.text(title) || !in.atEnd() || pages > maxPages_)
    return unreadable();
  if (anyHead_ && pages != info_.pages) return unreadable();
  if (!title.empty()) info_.title = std::move(title);
  anyHead_ = reader.headSeen = true;
  info_.pages = pages;
  // A later head has passed the check for an equal count, so this resize keeps the marks of pages
  // that other children already delivered.
  seen_.resize(pages, false);
  return Status::ok();
}

Status PdfReplyCollector::pageOf(std::string_view fields) {
  FieldReader in(fields);
  std::uint32_t index = 0;
  std::vector<PdfItem> items;
  // The index is checked against the size before seen_ is read with it, and the words are parsed
  // last, so a repeated page is refused before its items are built.
  if (!in.u32(index) || index >= seen_.size() || seen_[index] || !parseWords(in, items))
    return unreadable();
  seen_[index] = true;
  sink_(index, std::move(items));
  return Status::ok();
}

}  // namespace velisk::import
