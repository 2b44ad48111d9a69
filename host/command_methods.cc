// The writer's commands as protocol methods: params read, the model's
// command run, the change published, the outcome answered.
#include "host/command_methods.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/params.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "model/commands.h"
#include "model/markup.h"

namespace velisk::host {
namespace {

using model::CommandOutcome;

Json caretJson(const model::Caret& caret) {
  return Json{{"doc", caret.doc}, {"offset", caret.offset}};
}

// A key is present only when the outcome has something to say about it. The interface can thus
// tell "leave as it is" (no key) from "clear it" (null).
Json outcomeJson(const CommandOutcome& outcome) {
  Json out = Json::object();
  // Null is written first so that a node to select, if there is one, replaces it on the next line.
  // The message below follows the same order.
  if (outcome.clearSelection) out["select"] = nullptr;
  if (outcome.select) out["select"] = *outcome.select;
  if (!outcome.selection.empty()) out["selection"] = outcome.selection;
  if (outcome.cursor) out["cursor"] = caretJson(*outcome.cursor);
  if (outcome.clearMessage) out["message"] = nullptr;
  if (outcome.message) {
    out["message"] = Json{{"key", outcome.message->key}, {"values", outcome.message->values}};
  }
  if (outcome.created) out["created"] = *outcome.created;
  if (outcome.revealInbox) out["revealInbox"] = true;
  if (outcome.view) out["view"] = *outcome.view;
  return out;
}

// The catalogue and category new nodes are titled by, read at each command
// so that a language chosen meanwhile counts.
class Titling {
 public:
  // Without preferences the default catalogue and no stored category remain.
  explicit Titling(const store::LocalStorage* preferences) {
    if (!preferences) return;
    std::optional<std::string> code = preferences->get(i18n::kLanguageStorageKey);
    // A missing or unknown language code also keeps the default catalogue.
    if (auto language = code ? i18n::languageFromCode(*code) : std::nullopt) {
      // Assigns into the member and does not replace the object, so the pointer held by wording_
      // stays valid.
      catalogue_ = i18n::Catalogue(*language);
    }
    wording_.storedCategory = preferences->get(kCategoryStorageKey);
  }
  // A copy would carry a wording_ that points into the catalogue of the object it was copied from,
  // hence no copies.
  Titling(const Titling&) = delete;
  Titling& operator=(const Titling&) = delete;
  // The reference, and the catalogue behind it, last only as long as this object.
  const model::Wording& wording() const { return wording_; }

 private:
  i18n::Catalogue catalogue_;
  model::Wording wording_{&catalogue_, std::nullopt};
};

using Command = std::function<Result<CommandOutcome>(model::ProjectModel&, const Json&)>;

// While a past version is shown, or the box is held read-only, nothing may change.
Status requireWritable(store::ActiveBox& box) { return box.requireWritable(); }

// The common road of the commands: check that the box is writable, run, publish if something
// changed, answer. `run` reads its own params and returns an error for bad ones; it has no need to
// check for read-only or to publish.
void addCommand(Dispatcher& dispatcher, OpenBox* open, std::string name, Command run) {
  dispatcher.add(std::move(name), [open, run = std::move(run)](const Json& params) -> Result<Json> {
    // Asked for at each call, so the command works on the box that is open now and not on the one
    // open at registration.
    store::ActiveBox& box = open->box();
    // Comes before the params are read, so on a read-only box the answer is the refusal, even when
    // the params are wrong too.
    VELISK_RETURN_IF_ERROR(requireWritable(box));
    auto outcome = run(box.lp(), params);
    if (!outcome) return outcome.status();
    // A command may succeed without an effect, for instance with only a message; it then answers
    // but publishes nothing.
    if (outcome->changed) box.bump();
    return outcomeJson(*outcome);
  });
}

// A command on the node named by "id".
void addOnNode(
    Dispatcher& dispatcher, OpenBox* open, std::string name,
    std::function<Result<CommandOutcome>(model::ProjectModel&, const std::string&)> run) {
  addCommand(dispatcher, open, std::move(name),
             [run = std::move(run)](model::ProjectModel& model,
                                    const Json& params) -> Result<CommandOutcome> {
               // A missing or malformed id is answered here, so `run` is called only with a
               // string.
               auto id = stringParam(params, "id");
               if (!id) return id.status();
               return run(model, *id);
             });
}

// A command on two nodes named by the params `first` and `second`.
void addOnPair(Dispatcher& dispatcher, OpenBox* open, std::string name, const char* first,
               const char* second,
               std::function<Result<CommandOutcome>(model::ProjectModel&, const std::string&,
                                                    const std::string&)>
                   run) {
  // The handler keeps `first` and `second` as bare pointers, so they must be string literals or
  // live as long as the handler. Their order is that of the arguments of `run`.
  addCommand(dispatcher, open, std::move(name),
             [first, second, run = std::move(run)](model::ProjectModel& model,
                                                   const Json& params) -> Result<CommandOutcome> {
               auto a = stringParam(params, first);
               if (!a) return a.status();
               auto b = stringParam(params, second);
               if (!b) return b.status();
               return run(model, *a, *b);
             });
}

// Registers the commands that make or number nodes. Those that need titles build a Titling inside
// the handler and not here, or a language chosen later would have no effect.
void addCreating(Dispatcher& dispatcher, OpenBox* open, const store::LocalStorage* preferences) {
  addCommand(dispatcher, open, "cmd.newChapter",
             [preferences](model::ProjectModel& model, const Json& params) {
               // The temporary Titling lives until the end of this full expression, thus until
               // newChapter has returned; a reference to its wording must not be kept beyond that.
               return model::newChapter(model, Titling(preferences).wording(),
                                        flag(params, "phone"));
             });
  addOnNode(dispatcher, open, "cmd.nest",
            [preferences](model::ProjectModel& model, const std::string& id) {
              return model::nest(model, Titling(preferences).wording(), id);
            });
  addCommand(
      dispatcher, open, "cmd.newScene",
      [preferences](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
        auto selection = optionalString(params, "selection");
        if (!selection) return selection.status();
        // `*selection` is itself an optional: no selection is a valid case and is passed on for
        // newScene to settle.
        return model::newScene(model, Titling(preferences).wording(), *selection);
      });
  addCommand(
      dispatcher, open, "cmd.sceneAtEnd",
      [preferences](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
        auto folder = stringParam(params, "folder");
        if (!folder) return folder.status();
        return model::sceneAtEnd(model, Titling(preferences).wording(), *folder);
      });
  addCommand(dispatcher, open, "cmd.numberScenes",
             [preferences](model::ProjectModel& model, const Json&) {
               return model::numberScenes(model, Titling(preferences).wording());
             });
  addCommand(dispatcher, open, "cmd.capture",
             [](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
               auto text = optionalString(params, "text");
               if (!text) return text.status();
               // Tests whether "text" was given, not whether it is empty: without it an empty note
               // is made, while an empty string still goes to quickCapture.
               if (!*text) return model::captureNote(model);
               // The first star opens the Result and the second the optional. The params hold
               // UTF-8 and the model takes UTF-16.
               return model::quickCapture(model, model::utf8ToUtf16(**text));
             });
}

void addReshaping(Dispatcher& dispatcher, OpenBox* open) {
  addCommand(dispatcher, open, "cmd.split",
             [](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
               auto id = stringParam(params, "id");
               if (!id) return id.status();
               // An offset is optional here: an absent one is handed to splitScene as an empty
               // optional, and only a malformed one is an error.
               auto at = optionalOffset(params, "at");
               if (!at) return at.status();
               auto selection = stringList(params, "selection");
               if (!selection) return selection.status();
               return model::splitScene(model, *id, *at, *selection, flag(params, "several"));
             });
  addOnNode(dispatcher, open, "cmd.mergeNext", model::mergeWithNext);
  addOnNode(dispatcher, open, "cmd.cutChapter", model::cutChapter);
  addOnNode(dispatcher, open, "cmd.joinChapter", model::joinChapter);
  addOnNode(dispatcher, open, "cmd.duplicate", model::duplicateScene);
  // Goes through addCommand and not addOnNode because it also reads the selection, which may be
  // absent.
  addCommand(dispatcher, open, "cmd.trash",
             [](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
               auto id = stringParam(params, "id");
               if (!id) return id.status();
               auto selection = optionalString(params, "selection");
               if (!selection) return selection.status();
               return model::trashNode(model, *id, *selection);
             });
  addOnNode(dispatcher, open, "cmd.restore", model::restoreNode);
  addOnNode(dispatcher, open, "cmd.moveUp", model::moveUp);
  addOnNode(dispatcher, open, "cmd.moveDown", model::moveDown);
  addOnPair(dispatcher, open, "cmd.moveTo", "id", "folder", model::moveTo);
  addOnPair(dispatcher, open, "cmd.dropOnto", "id", "target", model::dropOnto);
  addOnPair(dispatcher, open, "cmd.rename", "id", "title", model::renameNode);
}

void addInboxNotes(Dispatcher& dispatcher, OpenBox* open) {
  addOnNode(dispatcher, open, "cmd.toManuscript", model::toManuscript);
  // The receiving note comes first, unlike the pairs above, where the node acted on comes first;
  // mergeInto gets them in this order.
  addOnPair(dispatcher, open, "cmd.mergeInto", "into", "from", model::mergeInto);
  addCommand(dispatcher, open, "cmd.insertAtCaret",
             [](model::ProjectModel& model, const Json& params) -> Result<CommandOutcome> {
               auto into = stringParam(params, "into");
               auto from = stringParam(params, "from");
               auto at = optionalOffset(params, "at");
               // `!at` is an offset that could not be read and `!*at` one that was not given.
               // Unlike in cmd.split, both are refused, since there is no default place to insert
               // at.
               if (!into || !from || !at || !*at) {
                 return Status::invalidArgument("cmd.insertAtCaret needs into, from and at");
               }
               return model::insertAtCaret(model, *into, *from, **at);
             });
  // Filing a note in another box needs the box library of the web road.
  dispatcher.add("cmd.fileInto", [open](const Json& params) -> Result<Json> {
    // These two methods work through the box library and give no CommandOutcome, so they do not
    // use addCommand and must check for read-only themselves.
    VELISK_RETURN_IF_ERROR(requireWritable(open->box()));
    auto id = stringParam(params, "id");
    auto other = stringParam(params, "box");
    if (!id || !other) return Status::invalidArgument("cmd.fileInto needs an id and a box");
    VELISK_RETURN_IF_ERROR(open->box().boxes().fileFeuillet(*id, *other));
    return Json::object();
  });
  dispatcher.add("cmd.makeBox", [open](const Json& params) -> Result<Json> {
    VELISK_RETURN_IF_ERROR(requireWritable(open->box()));
    auto id = stringParam(params, "id");
    if (!id) return id.status();
    auto made = open->box().boxes().makeBoxFromFeuillet(*id);
    if (!made) return made.status();
    // Answers what identifies the new box, as the library returned it, under "box".
    return Json{{"box", *made}};
  });
}

void addHistory(Dispatcher& dispatcher, OpenBox* open) {
  // One body serves both methods. `redo` is captured by value, as the loop variable is gone by the
  // time a handler runs.
  for (bool redo : {false, true}) {
    dispatcher.add(
        redo ? "edit.redo" : "edit.undo", [open, redo](const Json& params) -> Result<Json> {
          store::ActiveBox& box = open->box();
          VELISK_RETURN_IF_ERROR(requireWritable(box));
          // "open" is a list of ids read from the params and handed to the step unchanged; a
          // malformed list is refused before any step is taken.
          auto openDocs = stringList(params, "open");
          if (!openDocs) return openDocs.status();
          auto step =
              redo ? model::redoStep(box.lp(), *openDocs) : model::undoStep(box.lp(), *openDocs);
          if (!step) return step.status();
          // With nothing left to undo or redo the call still succeeds: it answers "done": false
          // and publishes nothing.
          if (step->done) box.bump();
          Json out{{"done", step->done}};
          if (step->cursor) out["cursor"] = caretJson(*step->cursor);
          return out;
        });
  }
}

void addOffers(Dispatcher& dispatcher, OpenBox* open, const store::LocalStorage* preferences) {
  // Only reads, so it is answered on a read-only box too, where a refusal would leave the
  // interface without its wording. `writable` turns the offers off instead.
  dispatcher.add("cmd.offers", [open, preferences](const Json& params) -> Result<Json> {
    store::ActiveBox& box = open->box();
    auto id = optionalString(params, "id");
    if (!id) return id.status();
    Titling titling(preferences);
    // The mode follows from the project and the stored category. It settles both the offers and
    // the vocabulary below, so the two agree.
    model::BoxMode mode = model::boxMode(*box.lp().toProject(), titling.wording().storedCategory);
    // Without an id the offers are asked for the empty id, so the call still has an answer when no
    // node is selected.
    model::CommandOffers offers = model::offersFor(box.lp(), id->value_or(""), mode);
    bool writable = box.requireWritable().isOk();
    // A note can be slipped in where the caret was when that is a scene of the Manuscript.
    auto caret = optionalString(params, "caret");
    if (!caret) return caret.status();
    // Without a caret this is false and the second lookup is skipped. Otherwise the document of
    // the caret is looked up on its own, as it is another node than "id".
    bool caretInManuscript = *caret && model::offersFor(box.lp(), **caret, mode).manuscriptScene;
    model::VocabularyKeys words = model::vocabularyKeys(mode);
    // Each offer is also bound to `writable`; the vocabulary is not. Inserting at the caret needs
    // three things at once: a writable box, a selected node that takes note actions, and a caret
    // in a scene of the Manuscript.
    return Json{{"mergeNext", writable && offers.mergeNext},
                {"cutChapter", writable && offers.cutChapter},
                {"moveUp", writable && offers.moveUp},
                {"moveDown", writable && offers.moveDown},
                {"duplicate", writable && offers.duplicate},
                {"trash", writable && offers.trash},
                {"restore", writable && offers.restore},
                {"noteActions", writable && offers.noteActions},
                {"numberScenes", writable && offers.numberScenes},
                {"insertAtCaret", writable && offers.noteActions && caretInManuscript},
                {"vocabulary",
                 {{"newScene", words.newUnit},
                  {"newChapter", words.newGroup},
                  {"nest", words.newGroupInside}}}};
  });
}

}  // namespace

// The handlers keep `box` and `preferences` as pointers, so both must outlive their use by the
// dispatcher. `preferences` may be null for the commands that title nodes, as Titling then falls
// back to its defaults.
void addCommandMethods(Dispatcher& dispatcher, OpenBox* box,
                       const store::LocalStorage* preferences) {
  addCreating(dispatcher, box, preferences);
  addReshaping(dispatcher, box);
  addInboxNotes(dispatcher, box);
  addHistory(dispatcher, box);
  addOffers(dispatcher, box, preferences);
}

}  // namespace velisk::host
