// Pure operations on Project values: importers build trees with them, and the
// chapter cut and join plans are simulated with them before anything is
// written. Each returns a new value and never changes its argument.
#pragma once

#include <optional>
#include <string>

#include "base/status.h"
#include "model/project.h"
#include "model/project_model.h"

namespace velisk::model {

// The three roots titled "Manuscript", "Inbox" and "Trash", no children.
Project emptyProject(const std::string& rootId, const std::string& inboxId,
                     const std::string& trashId);

struct NewNode {
  std::string id;
  std::string title;
  std::u16string content;              // docs only
  std::optional<std::uint32_t> index;  // among the parent's children; end when absent
};

// Fail with "id already used: {id}", "unknown node: {id}" or "not a folder: {id}".
Result<Project> withFolder(const Project& project, const std::string& parent, const NewNode& node);
Result<Project> withDoc(const Project& project, const std::string& parent, const NewNode& node);

// Fails with "cannot move a root node: {id}", "cannot move {id} into its own
// subtree" or "detached node has no parent: {id}". Inside one parent the index
// counts without the moved node.
Result<Project> withMove(const Project& project, const std::string& id,
                         const std::string& newParent,
                         std::optional<std::uint32_t> index = std::nullopt);

// Fields of `patch` set to nothing are removed.
Result<Project> withMeta(const Project& project, const std::string& id, const MetaPatch& patch);

// The chapter cut at doc `id`, with the new folder named `newFolderId`. Fails
// with "cannot cut at a root: {id}" or "not inside a chapter: {id}".
Result<Project> simulateCut(const Project& project, const std::string& id,
                            const std::string& newFolderId);
// The chapter `id` joined into the one before it. Fails with "not a chapter:
// {id}" or "no previous chapter to join: {id}".
Result<Project> simulateJoin(const Project& project, const std::string& id);

}  // namespace velisk::model
