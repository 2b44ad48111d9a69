// The passage label methods over the open box.
#include "host/passage_methods.h"

#include "host/params.h"
#include "model/passage_labels.h"

namespace velisk::host {
namespace {

// Labels the passage from start to end in one document. A box that can't be written is refused
// before the parameters are read, and each failed check returns before the model is changed.
Result<Json> label(OpenBox* open, const Json& params) {
  store::ActiveBox& box = open->box();
  VELISK_RETURN_IF_ERROR(box.requireWritable());
  auto doc = stringParam(params, "doc");
  if (!doc) return doc.status();
  auto name = stringParam(params, "name");
  if (!name) return name.status();
  auto start = optionalOffset(params, "start");
  if (!start) return start.status();
  auto end = optionalOffset(params, "end");
  if (!end) return end.status();
  // A missing offset is not an error to optionalOffset, so its absence is caught here. Each value
  // is an optional inside a Result, hence the double dereference below.
  if (!*start || !*end) return Status::invalidArgument("needs start and end");
  const model::Node* node = box.project()->node(*doc);
  // A folder's id gets the same answer as an unknown one.
  if (node == nullptr || node->kind != model::NodeKind::kDoc) {
    return Status::notFound("unknown doc: " + *doc);
  }
  auto key = model::labelPassage(box.lp(), *doc, **start, **end, *name);
  // A failed labelling returns before the bump. On success the key is not passed on; the answer is
  // an empty object.
  if (!key) return key.status();
  box.bump();
  return Json::object();
}

}  // namespace

void addPassageMethods(Dispatcher& dispatcher, OpenBox* open) {
  dispatcher.add("passage.label", [open](const Json& params) { return label(open, params); });
  // Reading the names needs no writable box, so there is no such check here.
  dispatcher.add("passage.names", [open](const Json&) -> Result<Json> {
    return Json{{"names", model::labelNames(open->box().lp())}};
  });
}

}  // namespace velisk::host
