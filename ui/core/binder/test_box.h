// A small box for the binder's tests: a model, its views and their figures.
#pragma once

#include <memory>
#include <string>

#include "binder/binder.h"
#include "model/project_model.h"
#include "store/derived_view.h"

namespace velisk::binder {

// Owns a model built from fixed inputs and derives views and figures from it on demand. Edits made
// through the helpers or model() show up in the next view requested, while a view already taken
// should not be relied on to follow them.
class TestBox {
 public:
  TestBox() {
    // Shared by pointer so that copies of the callback advance one count; the first value handed
    // out is 0x1235. The other callback returns a constant, which keeps runs repeatable.
    auto counter = std::make_shared<std::uint64_t>(0x1234);
    model_ = model::ProjectModel::create(
        model::ModelEnv{[counter] { return ++*counter; }, [] { return 1.7e12; }});
  }

  model::ProjectModel& model() { return *model_; }
  const std::string& root() const { return model_->rootId(); }

  // The model's result is dereferenced unchecked, here and in doc(), so a test must pass a parent
  // the model accepts.
  std::string folder(const std::string& parent, const std::string& title = "") {
    return *model_->addFolder(parent, title);
  }
  std::string doc(const std::string& parent, const std::string& title = "",
                  std::u16string_view text = u"") {
    return *model_->addDoc(parent, title, text);
  }

  // The current view and its figures.
  model::ProjectPtr project() { return model_->toProject(); }
  store::DerivedViewPtr figures() { return builder_.update(project()); }

  BinderInput input(CollapsedSet collapsed = {}, std::vector<std::string> open = {},
                    std::optional<std::string> cursorScene = std::nullopt) {
    BinderInput in;
    in.project = project();
    // Computed from the view stored just above, so that both fields describe the same project.
    in.figures = builder_.update(in.project);
    in.collapsed = std::move(collapsed);
    in.open = std::move(open);
    in.cursorScene = std::move(cursorScene);
    return in;
  }

  Entries manuscript(const CollapsedSet& collapsed = {}, bool foldersOnly = false) {
    // The temporary pointers live until the end of this full expression, so both references stay
    // valid during the call.
    return manuscriptEntries(*project(), *figures(), collapsed, foldersOnly);
  }

 private:
  std::unique_ptr<model::ProjectModel> model_;
  store::DerivedViewBuilder builder_;
};

// The ids of `rows`, in order.
inline std::vector<std::string> idsOf(const Entries& rows) {
  std::vector<std::string> ids;
  for (const EntryPtr& row : rows) ids.push_back(row->id);
  return ids;
}

}  // namespace velisk::binder
