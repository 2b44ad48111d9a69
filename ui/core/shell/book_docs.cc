// Depth-first walks of the book's roots.
#include "shell/book_docs.h"

namespace velisk::shell {

// Walks with an explicit stack. Children are pushed in reverse so that the first is popped first,
// which gives tree order. Ids without a node are skipped, and a root that is itself a doc is
// included.
std::vector<model::NodePtr> docsUnder(const model::Project& project, const std::string& root) {
  std::vector<model::NodePtr> docs;
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    model::NodePtr node = project.nodePtr(pending.back());
    pending.pop_back();
    if (!node) continue;
    if (node->isDoc()) docs.push_back(node);
    pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
  }
  return docs;
}

// A missing Inbox adds nothing.
std::vector<model::NodePtr> bookDocs(const model::Project& project) {
  std::vector<model::NodePtr> docs = docsUnder(project, project.rootId);
  std::vector<model::NodePtr> inbox = docsUnder(project, project.inboxId);
  docs.insert(docs.end(), inbox.begin(), inbox.end());
  return docs;
}

}  // namespace velisk::shell
