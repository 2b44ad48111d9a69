// The text items of a PDF, read by poppler in child processes: the parser
// meets hostile files, so a crash, a loop or a runaway allocation ends a
// child (memory, processor and wall-time limits), never the application.
// A long document is shared among a few children (page i goes to child
// i mod n), and each page is handed on as soon as its record arrives, so the
// caller rebuilds lines while the children still read.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Error.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <UTF.h>
#include <XRef.h>
#include <goo/GooString.h>
#include <goo/gmem.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

#include "import/pdf.h"
#include "import/safe_input.h"
#include "pdf_reply.h"

namespace velisk::import {
namespace {

constexpr std::size_t kBytesPerReader = 128u << 10;  // below this, one child reads it all
constexpr int kMaxReaders = 4;

// ---- The child: poppler's words, written frame by frame.

void putU32(std::string& out, std::uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void putNumber(std::string& out, double value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void putText(std::string& out, std::string_view text) {
  putU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Sends a frame made by newFrame, its length filled in; a closed pipe ends
// the child.
void sendFrame(int fd, std::string& frame) {
  std::uint32_t length = static_cast<std::uint32_t>(frame.size() - sizeof(std::uint32_t));
  std::memcpy(frame.data(), &length, sizeof length);
  if (!writeAll(fd, frame)) _exit(1);
}

std::string newFrame(PdfFrame kind) {
  std::string frame(sizeof(std::uint32_t), '\0');
  frame += static_cast<char>(kind);
  return frame;
}

// The document information's Title as UTF-8 (PDFDocEncoding or UTF-16).
std::string titleOf(PDFDoc& doc) {
  std::unique_ptr<GooString> title = doc.getDocInfoTitle();
  if (!title) return {};
  Unicode* chars = nullptr;
  int length = TextStringToUCS4(title->toStr(), &chars);
  std::string out;
  for (int i = 0; i < length; ++i) appendUtf8(out, chars[i]);
  gfree(chars);
  return out;
}

// Colour matters to no text, but a document's output intent has poppler build
// a colour transform for every page it shows, which on some files is nearly
// all of the work: the intent is dropped from the catalogue before reading.
void dropOutputIntents(PDFDoc& doc) {
  XRef* xref = doc.getXRef();
  Object catalog = xref->getCatalog();
  if (!catalog.isDict() || catalog.dictLookupNF("OutputIntents").isNull()) return;
  catalog.dictRemove("OutputIntents");
  xref->setModifiedObject(&catalog, {xref->getRootNum(), xref->getRootGen()});
}

void putWord(std::string& out, const TextWord& word, double height) {
  std::string text;
  for (int i = 0; i < word.getLength(); ++i) appendUtf8(text, *word.getChar(i));
  double xMin, yMin, xMax, yMax;
  word.getBBox(&xMin, &yMin, &xMax, &yMax);
  bool bold = false, italic = false;
  if (const GooString* font = word.getFontName(0)) styleFromFontName(font->toStr(), bold, italic);
  putText(out, text);
  putNumber(out, xMin);
  putNumber(out, height - yMax);  // boxes are measured from the top
  putNumber(out, xMax - xMin);
  putNumber(out, word.getFontSize());
  out += static_cast<char>((bold ? 1 : 0) + (italic ? 2 : 0));
}

// The page's words in reading order: the text device sees only text, draws
// nothing and never looks for a system font; poppler runs no document script.
void sendPage(int fd, PDFDoc& doc, TextOutputDev& device, int index) {
  std::string frame = newFrame(kPdfFramePage);
  putU32(frame, static_cast<std::uint32_t>(index));
  Page* page = doc.getPage(index + 1);
  if (!page) {
    putU32(frame, 0);
    sendFrame(fd, frame);
    return;
  }
  bool turned = page->getRotate() % 180 != 0;
  double height = turned ? page->getCropWidth() : page->getCropHeight();
  doc.displayPage(&device, index + 1, 72, 72, 0, false, false, false);
  std::unique_ptr<TextWordList> words = device.makeWordList();
  int count = words ? words->getLength() : 0;
  putU32(frame, static_cast<std::uint32_t>(count));
  for (int i = 0; i < count; ++i) putWord(frame, *words->get(i), height);
  sendFrame(fd, frame);
}

void readInChild(int fd, std::string_view bytes, int reader, int readers) {
  globalParams = std::make_unique<GlobalParams>();
  globalParams->setErrQuiet(true);
  setErrorCallback([](ErrorCategory, Goffset, const char*) {});
  // The stream reads the bytes in place; the document owns the stream.
  auto* stream =
      new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
  PDFDoc doc(stream);
  if (!doc.isOk()) {
    std::string frame =
        newFrame(doc.getErrorCode() == errEncrypted ? kPdfFrameLocked : kPdfFrameUnopenable);
    sendFrame(fd, frame);
    return;
  }
  dropOutputIntents(doc);
  int pages = std::max(0, doc.getNumPages());
  std::string head = newFrame(kPdfFrameHead);
  putU32(head, static_cast<std::uint32_t>(pages));
  putText(head, reader == 0 ? titleOf(doc) : std::string());
  sendFrame(fd, head);
  TextOutputDev device(nullptr, nullptr, false, 0, false, false);
  for (int i = reader; i < pages; i += readers) sendPage(fd, doc, device, i);
}

long currentAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

// The children share the memory allowed: each may add its part of it, and no
// less than 128 MiB (or the whole when that is smaller), to what it starts with.
long memoryOfEach(const PdfLimits& limits, int readers) {
  long floor = std::min(limits.memoryBytes, 128L << 20);
  return std::max(limits.memoryBytes / std::max(1, readers), floor);
}

void limitChild(const PdfLimits& limits, int readers) {
  rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  rlim_t memory = static_cast<rlim_t>(currentAddressSpace() + memoryOfEach(limits, readers));
  rlimit as{memory, memory};
  setrlimit(RLIMIT_AS, &as);
  rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
  // The parser's own complaints ("Out of memory", syntax errors) stay out of
  // the application's output.
  int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet >= 0) {
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
  }
}

// The child never returns into the caller's code: whatever happens, it exits
// here without running the parent's destructors or handlers.
[[noreturn]] void childRead(int fd, std::string_view bytes, const PdfLimits& limits, int reader,
                            int readers) {
  try {
    limitChild(limits, readers);
    readInChild(fd, bytes, reader, readers);
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// ---- The parent: the children's pipes read as the frames come.

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

// Reads every child's pipe until all have ended, the time is up or the
// collector refuses what came.
Status collectAll(std::vector<Child>& children, PdfReplyCollector& collector,
                  const PdfLimits& limits) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
  std::vector<char> buffer(1u << 16);
  std::size_t open = children.size();
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0)
      return Status::corruption(std::string(kPdfUnreadableMessage) + ": the reader took too long");
    std::vector<pollfd> polled;
    for (const Child& child : children) polled.push_back({child.fd, POLLIN, 0});
    int ready = ::poll(polled.data(), polled.size(), static_cast<int>(left));
    if (ready <= 0) continue;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (polled[i].fd < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(children[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(children[i].fd);
        children[i].fd = -1;  // poll skips a negative descriptor
        --open;
        continue;
      }
      Status taken =
          collector.take(i, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      if (!taken.isOk()) return taken;
    }
  }
  return Status::ok();
}

// How many children share a document: one per usable processor for a long
// one, at most four.
int readersFor(std::size_t bytes, const PdfLimits& limits) {
  if (limits.readers > 0) return std::min(limits.readers, kMaxReaders);
  cpu_set_t set;
  int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  int wanted = static_cast<int>(bytes / kBytesPerReader) + 1;
  return std::clamp(std::min(processors, wanted), 1, kMaxReaders);
}

void startChildren(std::vector<Child>& children, std::string_view bytes, const PdfLimits& limits,
                   int readers) {
  for (int r = 0; r < readers; ++r) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return;
    }
    if (pid == 0) {
      ::close(fds[0]);
      for (const Child& earlier : children) ::close(earlier.fd);
      childRead(fds[1], bytes, limits, r, readers);
    }
    ::close(fds[1]);
    children.push_back({pid, fds[0]});
  }
}

// Ends every child (killed first when the read failed) and tells how they ended.
bool reapAll(std::vector<Child>& children, bool kill) {
  bool clean = true;
  for (Child& child : children) {
    if (kill) ::kill(child.pid, SIGKILL);
    if (child.fd >= 0) ::close(child.fd);
    child.fd = -1;
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return clean;
}

}  // namespace

Result<PdfDocumentInfo> readPdfPages(std::string_view bytes, const PdfLimits& limits,
                                     const PdfPageSink& sink) {
  int readers = readersFor(bytes.size(), limits);
  std::vector<Child> children;
  startChildren(children, bytes, limits, readers);
  if (static_cast<int>(children.size()) != readers) {
    reapAll(children, true);
    return Status::ioError("could not start the PDF reader");
  }
  // The children end even when the sink throws (memory running out).
  struct Reaper {
    std::vector<Child>& children;
    bool done = false;
    ~Reaper() {
      if (!done) reapAll(children, true);
    }
  } reaper{children};
  // A page needs at least one byte of the file: a larger count is a lie.
  PdfReplyCollector collector(children.size(), bytes.size(), sink);
  Status collected = collectAll(children, collector, limits);
  bool clean = reapAll(children, !collected.isOk());
  reaper.done = true;
  if (!collected.isOk()) return collected;
  if (!clean)
    return Status::corruption(std::string(kPdfUnreadableMessage) + ": the reader stopped");
  return collector.finish();
}

Result<PdfText> extractPdfText(std::string_view bytes, const PdfLimits& limits) {
  PdfText text;
  Result<PdfDocumentInfo> info =
      readPdfPages(bytes, limits, [&](std::size_t page, std::vector<PdfItem> items) {
        if (text.pages.size() <= page) text.pages.resize(page + 1);
        text.pages[page] = std::move(items);
      });
  if (!info.isOk()) return info.status();
  text.pages.resize(info->pages);
  text.title = std::move(info->title);
  return text;
}

}  // namespace velisk::import
