// Splices: applied, composed and transformed through one intermediate form, an
// edit over the whole text (keep n, insert s, remove n, with everything after
// its last step kept), on which composition and transformation are each one
// walk over two edits.
#include "model/splice.h"

#include <algorithm>
#include <cstddef>

namespace velisk::model {
namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether a boundary at `at` falls between the two halves of a pair.
bool cutsPair(std::u16string_view text, std::size_t at) {
  return at > 0 && at < text.size() && isHighSurrogate(text[at - 1]) && isLowSurrogate(text[at]);
}

bool isWellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHighSurrogate(text[i])) {
      if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return false;
      ++i;
    } else if (isLowSurrogate(text[i])) {
      return false;
    }
  }
  return true;
}

enum class StepKind { kKeep, kInsert, kRemove };

struct Step {
  StepKind kind;
  std::size_t count = 0;  // kKeep, kRemove
  std::u16string text;    // kInsert
  std::size_t length() const { return kind == StepKind::kInsert ? text.size() : count; }
};

// An edit over a whole text; everything after the last step is kept.
class Edit {
 public:
  void keep(std::size_t n) {
    if (n == 0) return;
    if (!steps_.empty() && steps_.back().kind == StepKind::kKeep) {
      steps_.back().count += n;
    } else {
      steps_.push_back({StepKind::kKeep, n, {}});
    }
  }
  void insert(std::u16string_view s) {
    if (s.empty()) return;
    // Inserts go before an adjacent removal, so equal edits have one form.
    std::size_t at = steps_.size();
    if (at > 0 && steps_[at - 1].kind == StepKind::kRemove) --at;
    if (at > 0 && steps_[at - 1].kind == StepKind::kInsert) {
      steps_[at - 1].text += s;
    } else {
      steps_.insert(steps_.begin() + static_cast<std::ptrdiff_t>(at),
                    Step{StepKind::kInsert, 0, std::u16string(s)});
    }
  }
  void remove(std::size_t n) {
    if (n == 0) return;
    if (!steps_.empty() && steps_.back().kind == StepKind::kRemove) {
      steps_.back().count += n;
    } else {
      steps_.push_back({StepKind::kRemove, n, {}});
    }
  }
  void add(const Step& step, std::size_t offset, std::size_t n) {
    switch (step.kind) {
      case StepKind::kKeep:
        keep(n);
        break;
      case StepKind::kRemove:
        remove(n);
        break;
      case StepKind::kInsert:
        insert(std::u16string_view(step.text).substr(offset, n));
        break;
    }
  }
  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

// Walks an edit's steps, taking parts of a step at a time.
class Cursor {
 public:
  explicit Cursor(const Edit& edit) : steps_(edit.steps()) {}
  bool done() const { return index_ == steps_.size(); }
  const Step& step() const { return steps_[index_]; }
  StepKind kind() const { return step().kind; }
  std::size_t offset() const { return offset_; }
  std::size_t left() const { return step().length() - offset_; }
  void take(std::size_t n) {
    offset_ += n;
    if (offset_ == step().length()) {
      ++index_;
      offset_ = 0;
    }
  }

 private:
  const std::vector<Step>& steps_;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
};

Edit editOf(const Splice& splice) {
  Edit edit;
  edit.keep(splice.at);
  edit.insert(splice.ins);
  edit.remove(splice.del);
  return edit;
}

// `first` then `second`.
Edit compose(const Edit& first, const Edit& second) {
  Edit out;
  Cursor a(first), b(second);
  while (!a.done() || !b.done()) {
    if (!b.done() && b.kind() == StepKind::kInsert) {
      out.add(b.step(), b.offset(), b.left());
      b.take(b.left());
    } else if (!a.done() && a.kind() == StepKind::kRemove) {
      out.add(a.step(), a.offset(), a.left());
      a.take(a.left());
    } else if (a.done()) {  // the rest of `first` keeps everything
      out.add(b.step(), b.offset(), b.left());
      b.take(b.left());
    } else if (b.done()) {  // the rest of `second` keeps everything
      out.add(a.step(), a.offset(), a.left());
      a.take(a.left());
    } else {
      std::size_t n = std::min(a.left(), b.left());
      if (b.kind() == StepKind::kKeep) {
        out.add(a.step(), a.offset(), n);  // kept or inserted by `first`, kept by `second`
      } else if (a.kind() == StepKind::kKeep) {
        out.remove(n);  // kept by `first`, removed by `second`
      }                 // inserted by `first`, removed by `second`: gone
      a.take(n);
      b.take(n);
    }
  }
  return out;
}

// `mine` moved over `theirs`.
Edit transform(const Edit& mine, const Edit& theirs, Tie tie) {
  Edit out;
  Cursor a(mine), b(theirs);
  while (!a.done()) {
    bool mineInserts = a.kind() == StepKind::kInsert;
    bool theirsInsert = !b.done() && b.kind() == StepKind::kInsert;
    if (mineInserts && (tie == Tie::kMineFirst || !theirsInsert)) {
      out.add(a.step(), a.offset(), a.left());
      a.take(a.left());
    } else if (theirsInsert) {
      out.keep(b.left());
      b.take(b.left());
    } else if (b.done()) {
      out.add(a.step(), a.offset(), a.left());
      a.take(a.left());
    } else {
      std::size_t n = std::min(a.left(), b.left());
      if (a.kind() == StepKind::kKeep && b.kind() == StepKind::kKeep) out.keep(n);
      if (a.kind() == StepKind::kRemove && b.kind() == StepKind::kKeep) out.remove(n);
      // Removed by theirs: nothing left for mine to keep or remove.
      a.take(n);
      b.take(n);
    }
  }
  return out;
}

Edit editOf(const Splices& splices) {
  Edit edit;
  for (const Splice& splice : splices) edit = compose(edit, editOf(splice));
  return edit;
}

Splices splicesOf(const Edit& edit) {
  Splices out;
  std::uint32_t position = 0;  // in the text the splices so far leave
  bool open = false;           // the last splice may still grow at `position`
  for (const Step& step : edit.steps()) {
    if (step.kind == StepKind::kKeep) {
      position += static_cast<std::uint32_t>(step.count);
      open = false;
      continue;
    }
    if (!open) {
      out.push_back({position, 0, {}});
      open = true;
    }
    if (step.kind == StepKind::kInsert) {
      out.back().ins += step.text;
      position += static_cast<std::uint32_t>(step.text.size());
    } else {
      out.back().del += static_cast<std::uint32_t>(step.count);
    }
  }
  return out;
}

}  // namespace

Status applySplices(std::u16string& text, const Splices& splices) {
  std::u16string result = text;
  for (const Splice& splice : splices) {
    std::size_t end = static_cast<std::size_t>(splice.at) + splice.del;
    if (end > result.size()) {
      return Status::invalidArgument(
          "splice past the end of the text: " + std::to_string(splice.at) + "+" +
          std::to_string(splice.del) + " of " + std::to_string(result.size()));
    }
    if (cutsPair(result, splice.at) || cutsPair(result, end) || !isWellFormed(splice.ins)) {
      return Status::invalidArgument("splice would cut a surrogate pair");
    }
    result.replace(splice.at, splice.del, splice.ins);
  }
  text = std::move(result);
  return Status::ok();
}

Splices transformSplices(const Splices& mine, const Splices& theirs, Tie tie) {
  return splicesOf(transform(editOf(mine), editOf(theirs), tie));
}

Splices composeSplices(const Splices& first, const Splices& second) {
  return splicesOf(compose(editOf(first), editOf(second)));
}

Splices splicesBetween(std::u16string_view before, std::u16string_view after) {
  std::size_t prefix = 0;
  std::size_t shorter = std::min(before.size(), after.size());
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  while (prefix > 0 && (cutsPair(before, prefix) || cutsPair(after, prefix))) --prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  while (suffix > 0 &&
         (cutsPair(before, before.size() - suffix) || cutsPair(after, after.size() - suffix))) {
    --suffix;
  }
  if (prefix == before.size() && prefix == after.size()) return {};
  return {Splice{static_cast<std::uint32_t>(prefix),
                 static_cast<std::uint32_t>(before.size() - prefix - suffix),
                 std::u16string(after.substr(prefix, after.size() - prefix - suffix))}};
}

}  // namespace velisk::model
