// The text items of a PDF, read by poppler in a child process: the parser
// meets hostile files, so a crash, a loop or a runaway allocation ends the
// child (memory, processor and wall-time limits), never the application.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "import/pdf.h"
#include "import/safe_input.h"

namespace velisk::import {
namespace {

constexpr std::size_t kMaxReplyBytes = 256u << 20;
enum Reply : char { kOk = 'T', kUnopenable = 'U', kLocked = 'L' };

void putNumber(std::string& out, double value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void putText(std::string& out, std::string_view text) {
  putNumber(out, static_cast<double>(text.size()));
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

std::string utf8Of(const poppler::ustring& text) {
  poppler::byte_array bytes = text.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

std::string pageRecord(const poppler::page& page) {
  std::string out;
  double height = page.page_rect(poppler::media_box).height();
  std::vector<poppler::text_box> boxes = page.text_list(poppler::page::text_list_include_font);
  putNumber(out, static_cast<double>(boxes.size()));
  for (const poppler::text_box& box : boxes) {
    poppler::rectf r = box.bbox();
    bool bold = false, italic = false;
    styleFromFontName(box.get_font_name(), bold, italic);
    putText(out, utf8Of(box.text()));
    putNumber(out, r.x());
    putNumber(out, height - r.bottom());  // boxes are measured from the top
    putNumber(out, r.width());
    putNumber(out, box.get_font_size());
    putNumber(out, (bold ? 1 : 0) + (italic ? 2 : 0));
  }
  return out;
}

long currentAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  statm >> pages;
  return pages * sysconf(_SC_PAGESIZE);
}

void limitChild(const PdfLimits& limits) {
  rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
  setrlimit(RLIMIT_CPU, &cpu);
  rlim_t memory = static_cast<rlim_t>(currentAddressSpace() + limits.memoryBytes);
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

void readInChild(int fd, std::string_view bytes) {
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc || doc->is_locked()) {
    char reply = doc ? kLocked : kUnopenable;
    writeAll(fd, std::string_view(&reply, 1));
    return;
  }
  std::string head(1, kOk);
  putText(head, utf8Of(doc->get_title()));
  int count = doc->pages();
  putNumber(head, count);
  if (!writeAll(fd, head)) _exit(1);
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    std::string record = page ? pageRecord(*page) : std::string();
    if (!page) putNumber(record, 0);
    if (!writeAll(fd, record)) _exit(1);
  }
}

// The child never returns into the caller's code: whatever happens, it exits
// here without running the parent's destructors or handlers.
[[noreturn]] void childRead(int fd, std::string_view bytes, const PdfLimits& limits) {
  try {
    limitChild(limits);
    readInChild(fd, bytes);
  } catch (...) {
    _exit(2);
  }
  _exit(0);
}

// The child's whole reply, or a failure when it does not end in time.
Result<std::string> collectReply(int fd, pid_t child, const PdfLimits& limits) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
  std::string reply;
  char buffer[65536];
  std::string failure;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      failure = std::string(kPdfUnreadableMessage) + ": the reader took too long";
      break;
    }
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
    if (reply.size() > kMaxReplyBytes) {
      failure = std::string(kTooLargeMessage) + ": the text of the PDF";
      break;
    }
  }
  if (!failure.empty()) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!failure.empty()) {
    return failure.starts_with(kTooLargeMessage) ? Status::invalidArgument(failure)
                                                 : Status::corruption(failure);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Status::corruption(std::string(kPdfUnreadableMessage) + ": the reader stopped");
  }
  return reply;
}

class ReplyReader {
 public:
  explicit ReplyReader(std::string_view data) : data_(data) {}
  bool number(double& value) {
    if (data_.size() < sizeof value) return false;
    std::memcpy(&value, data_.data(), sizeof value);
    data_.remove_prefix(sizeof value);
    return true;
  }
  bool count(std::size_t& value, std::size_t max) {
    double d = 0;
    if (!number(d) || !(d >= 0) || d > static_cast<double>(max)) return false;
    value = static_cast<std::size_t>(d);
    return true;
  }
  bool text(std::string& value) {
    std::size_t n = 0;
    if (!count(n, data_.size())) return false;
    value = std::string(data_.substr(0, n));
    data_.remove_prefix(n);
    return true;
  }

 private:
  std::string_view data_;
};

bool parsePage(ReplyReader& in, std::vector<PdfItem>& items) {
  std::size_t count = 0;
  if (!in.count(count, kMaxReplyBytes)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    PdfItem item;
    double flags = 0;
    if (!in.text(item.str) || !in.number(item.x) || !in.number(item.y) || !in.number(item.width) ||
        !in.number(item.size) || !in.number(flags)) {
      return false;
    }
    // A number that is not finite would break the ordering of words into lines.
    for (double* number : {&item.x, &item.y, &item.width, &item.size}) {
      if (!std::isfinite(*number)) *number = 0;
    }
    item.str = sanitizeUtf8(item.str);
    item.bold = static_cast<int>(flags) & 1;
    item.italic = static_cast<int>(flags) & 2;
    items.push_back(std::move(item));
  }
  return true;
}

Result<PdfText> parseReply(std::string_view reply) {
  Status unreadable = Status::corruption(std::string(kPdfUnreadableMessage));
  if (reply.empty())
    return Status::corruption(std::string(kPdfUnreadableMessage) + ": the reader stopped");
  if (reply[0] == kLocked) return Status::invalidArgument(std::string(kPdfLockedMessage));
  if (reply[0] != kOk) return unreadable;
  ReplyReader in(reply.substr(1));
  PdfText text;
  std::size_t pages = 0;
  if (!in.text(text.title) || !in.count(pages, kMaxReplyBytes)) return unreadable;
  text.title = sanitizeUtf8(text.title);
  for (std::size_t p = 0; p < pages; ++p) {
    text.pages.emplace_back();
    if (!parsePage(in, text.pages.back())) return unreadable;
  }
  return text;
}

}  // namespace

Result<PdfText> extractPdfText(std::string_view bytes, const PdfLimits& limits) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::ioError("could not start the PDF reader");
  pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return Status::ioError("could not start the PDF reader");
  }
  if (child == 0) {
    ::close(fds[0]);
    childRead(fds[1], bytes, limits);
  }
  ::close(fds[1]);
  Result<std::string> reply = collectReply(fds[0], child, limits);
  ::close(fds[0]);
  if (!reply.isOk()) return reply.status();
  return parseReply(*reply);
}

}  // namespace velisk::import
