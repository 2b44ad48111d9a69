// The GTK window: one window "main" with a WebKitGTK view that loads the
// embedded interface from the "velisk" scheme, registered as secure. The page
// cannot navigate away from it; outside links open in the system browser.
// The page's messages reach the core loop through the "velisk" script message
// handler; answers and events come back through window.__veliskReceive.
//
// Threads: GTK's main thread owns the window and the view; the core loop owns
// everything else. They only post to each other (core -> GTK via g_idle_add).
//
// Closing:  open --delete-event or SIGTERM/SIGINT/SIGHUP--> draining --page drained--> core flushed
//           --core stopped--> quit
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "gtk_dialogs.h"
#include "gtk_print.h"
#include "host/assets.h"
#include "host/core_session.h"
#include "host/desktop_window.h"
#include "host/dialogs.h"
#include "host/font_files.h"
#include "host/project_files.h"
#include "store/data_folder.h"
#include "window_icons.h"

namespace velisk::host {
namespace {

constexpr char kScheme[] = "velisk";
constexpr char kOrigin[] = "velisk://app/";
constexpr char kStartPage[] = "velisk://app/index.html";
constexpr int kWidth = 1080, kHeight = 720, kMinWidth = 720, kMinHeight = 480;
constexpr guint kSmokeTimeoutMs = 30000;
// How long the page may take to hand over its last messages when closing.
constexpr guint kDrainTimeoutMs = 5000;

struct Window {
  CoreSession* session = nullptr;
  std::unique_ptr<GtkDialogPresenter> dialogs;
  std::unique_ptr<DialogRouter> router;  // core thread only
  PeerId peer = Peers::newPeerId();      // the page, as the core knows it
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::ostream* out = nullptr;
  bool smoke = false;
  bool closing = false;
  bool drained = false;
  Status stopped;  // the core's closing: whether the box was saved
  int exitCode = 0;
};

// ---- assets

void serveAsset(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = findAsset(embeddedAssets(), path);
  // A missing asset and a failed decompression both end in the error branch below, and the page
  // sees "not found" for either.
  Result<std::string> bytes =
      asset ? decompressAsset(*asset) : Result<std::string>(Status::notFound("no asset: " + path));
  if (!bytes) {
    GError* error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, bytes.status().message().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The GBytes points into this string without copying it, and the stream may be read after this
  // function returns. The string therefore lives on the heap until the last reference to the bytes
  // is dropped and the free function deletes it.
  auto* held = new std::string(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  std::string type(asset->contentType);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(data)),
                                   type.c_str());
  // Only this function's references go here; the request holds the stream, and the stream holds
  // the bytes.
  g_object_unref(stream);
  g_bytes_unref(data);
}

// ---- the bridge

// Hands `text` (an answer or an event) to the page, on the GTK thread.
void deliverToPage(Window* w, std::string text) {
  struct Delivery {
    Window* window;
    std::string script;
  };
  // dump() writes the text as a quoted and escaped JSON string, which is also a JavaScript
  // literal, so a quote in the text cannot end the call early: a"b becomes "a\"b". If the page has
  // not defined __veliskReceive yet, the script does nothing and the text is dropped.
  auto* d = new Delivery{w, "window.__veliskReceive && window.__veliskReceive(" +
                                nlohmann::json(std::move(text)).dump() + ")"};
  // Idle callbacks of equal priority run in the order they were added, so texts reach the page in
  // the order they were handed over.
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* delivery = static_cast<Delivery*>(p);
        webkit_web_view_evaluate_javascript(delivery->window->view, delivery->script.c_str(), -1,
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        delete delivery;
        return G_SOURCE_REMOVE;
      },
      d);
}

void onPageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Anything but a string is dropped without an answer.
  if (!jsc_value_is_string(value)) return;
  gchar* raw = jsc_value_to_string(value);
  std::string text(raw);
  g_free(raw);
  // Only the pointer is read on this thread; the router itself is used inside the posted task, on
  // the core thread.
  DialogRouter* router = w->router.get();
  w->session->core().post([w, router, text = std::move(text)] {
    router->handle(
        text, [w](std::string answer) { deliverToPage(w, std::move(answer)); }, w->peer);
  });
}

// ---- navigation

// The app's own pages, and the documents its frames are made of: the export
// preview is a sandboxed frame whose document is given inline (about:srcdoc).
bool isOwnPage(const char* uri) {
  return g_str_has_prefix(uri, kOrigin) || g_str_equal(uri, "about:srcdoc") ||
         g_str_equal(uri, "about:blank");
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Other decisions, such as those about responses, are left to WebKit's default handling.
    return FALSE;
  }
  auto* w = static_cast<Window*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request for a new window does not pass here even for the page's own address, so no second
  // window is opened.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnPage(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://") ||
      g_str_has_prefix(uri, "mailto:")) {
    gtk_show_uri_on_window(GTK_WINDOW(w->window), uri, GDK_CURRENT_TIME, nullptr);
  }
  // Reached by outside links after they are handed to the browser, and by all other schemes, which
  // are dropped without opening anything.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const char* title = webkit_web_view_get_title(view);
  // A page without a title, or with an empty one, gets the application's name.
  gtk_window_set_title(GTK_WINDOW(w->window), title && *title ? title : "Velisk");
}

// ---- closing

gboolean quitMain(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// The page's last messages are in the core's queue once a script evaluated
// after them has answered (one ordered channel); the core then runs them all.
void finishClosing(Window* w) {
  if (w->drained) return;
  w->drained = true;
  w->stopped = w->session->stop();
  g_idle_add(quitMain, nullptr);
}

void onPageDrained(GObject*, GAsyncResult*, gpointer data) {
  finishClosing(static_cast<Window*>(data));
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (!w->closing) {
    w->closing = true;
    // The page hands its last edits over on "pagehide", which a window that
    // closes never fires by itself.
    static constexpr char kLeave[] =
        "try { window.dispatchEvent(new PageTransitionEvent('pagehide')); } catch (e) {} void 0";
    webkit_web_view_evaluate_javascript(w->view, kLeave, -1, nullptr, nullptr, nullptr,
                                        onPageDrained, w);
    // A page that never answers (still loading, its process gone) does not
    // keep the box from closing.
    g_timeout_add(
        kDrainTimeoutMs,
        [](gpointer p) -> gboolean {
          finishClosing(static_cast<Window*>(p));
          return G_SOURCE_REMOVE;
        },
        w);
  }
  return TRUE;  // the window goes once the core is done
}

// SIGTERM, SIGINT and SIGHUP (a logout, a kill) close as the window's close does.
gboolean onStopSignal(gpointer data) {
  auto* w = static_cast<Window*>(data);
  onDelete(w->window, nullptr, w);
  return G_SOURCE_CONTINUE;
}

// ---- smoke mode: wait for the page's answer through the bridge, then close.

void onSmokeAnswer(GObject* view, GAsyncResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GError* error = nullptr;
  // Returns null and sets `error` on failure. A value that is returned belongs to this function,
  // hence the unref below.
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::string answer = "no answer";
  if (value) {
    gchar* raw = jsc_value_to_string(value);
    answer = raw;
    g_free(raw);
    g_object_unref(value);
  } else if (error) {
    answer = error->message;
    g_error_free(error);
  }
  *w->out << "bridge: " << answer << std::endl;
  // The script answers with "state: text", so "ready: 3 files" exits with 0, while another state
  // or a script error exits with 1.
  w->exitCode = g_str_has_prefix(answer.c_str(), "ready: ") ? 0 : 1;
  onDelete(w->window, nullptr, w);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (!w->smoke || event != WEBKIT_LOAD_FINISHED) return;
  // The page's state, then whether a sandboxed frame given its document
  // inline (as the export preview is) is drawn in the window.
  static constexpr char kWaitForStatus[] = R"js(
    const state = await new Promise((resolve) => {
      const look = () => {
        const s = document.getElementById("status");
        if (s && s.dataset.state && s.dataset.state !== "connecting") resolve(s.dataset.state + ": " + s.textContent);
        else setTimeout(look, 20);
      };
      look();
    });
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-same-origin";
    frame.hidden = true;
    const drawn = await new Promise((resolve) => {
      frame.addEventListener("load", () => resolve(frame.contentDocument?.body?.textContent === "framed"), { once: true });
      setTimeout(() => resolve(false), 5000);
      frame.srcdoc = "<p>framed</p>";
      document.body.append(frame);
    });
    frame.remove();
    return state + (drawn ? " | inline frames drawn" : " | inline frames refused");)js";
  webkit_web_view_call_async_javascript_function(view, kWaitForStatus, -1, nullptr, nullptr,
                                                 nullptr, nullptr, onSmokeAnswer, w);
}

struct WindowArgs {
  std::optional<std::string> dataDir;
  bool smoke = false;
};

std::optional<WindowArgs> parseArgs(const std::vector<std::string>& args, std::ostream& err) {
  WindowArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == store::kDataFolderOption) {
      if (i + 1 == args.size()) {
        err << "velisk window: " << args[i] << " needs a value\n";
        return std::nullopt;
      }
      parsed.dataDir = args[++i];
    } else if (args[i] == "--smoke") {
      parsed.smoke = true;
    } else {
      err << "velisk window: unknown option: " << args[i] << "\n";
      return std::nullopt;
    }
  }
  return parsed;
}

// The window and task-bar icons from the table drawn at build time.
void setIcons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const WindowIcon& icon : windowIcons()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return;
    bool written = gdk_pixbuf_loader_write(loader, icon.png, icon.length, nullptr);
    // The close stands before the && so that it runs even when the write failed, as a loader has
    // to be closed before it is released. A picture that cannot be decoded is left out and the
    // others are still used.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
      GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
      // The pixbuf belongs to the loader, which is released below, so the list needs a reference
      // of its own.
      if (pixbuf != nullptr) icons = g_list_append(icons, g_object_ref(pixbuf));
    }
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, icons);
  // The window holds its own references by now; this frees the list and the ones taken above.
  g_list_free_full(icons, g_object_unref);
}

// Returns the view with a floating reference, which the window takes over in gtk_container_add.
WebKitWebView* makeView(Window* w) {
  WebKitWebContext* context = webkit_web_context_new();
  // The scheme has to be known to the context before the start page is loaded from it.
  webkit_web_context_register_uri_scheme(context, kScheme, serveAsset, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kScheme);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive unheard. The part after
  // "::" must equal the name registered on the next line.
  g_signal_connect(content, "script-message-received::velisk", G_CALLBACK(onPageMessage), w);
  webkit_user_content_manager_register_script_message_handler(content, "velisk");
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  // The view keeps its own references to both objects, so these can be dropped.
  g_object_unref(context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Only the presence of the variable counts: an empty value turns the tools on as well.
  webkit_settings_set_enable_developer_extras(settings, std::getenv("VELISK_DEVTOOLS") != nullptr);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), w);
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), w);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), w);
  return view;
}

}  // namespace

bool windowBuilt() { return true; }

// Looks at the environment only and opens no connection, so gtk_init_check in runWindow can still
// fail after this returned true.
bool displayAvailable() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

int runWindow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<WindowArgs> parsed = parseArgs(args, err);
  if (!parsed) {
    err << "usage: velisk window [--data-dir DIR]\n";
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    err << "velisk window: no display to open the window on\n";
    return 1;
  }
  Window w;
  // Taken from here on; handled once the main loop runs, when the window exists.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, onStopSignal, &w);
  Result<std::unique_ptr<CoreSession>> session =
      CoreSession::open(parsed->dataDir, err, embeddedFontReader());
  if (!session) {
    err << "velisk window: " << session.status().message() << "\n";
    return 1;
  }
  w.session = session->get();
  w.out = &out;
  w.smoke = parsed->smoke;
  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(w.window, "main");
  gtk_window_set_role(GTK_WINDOW(w.window), "main");
  gtk_window_set_title(GTK_WINDOW(w.window), "Velisk");
  gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
  gtk_widget_set_size_request(w.window, kMinWidth, kMinHeight);
  setIcons(GTK_WINDOW(w.window));
  g_signal_connect(w.window, "delete-event", G_CALLBACK(onDelete), &w);
  w.dialogs = std::make_unique<GtkDialogPresenter>(GTK_WINDOW(w.window), &w.session->core());
  w.router = std::make_unique<DialogRouter>(&w.session->dispatcher(), w.dialogs.get(),
                                            &w.session->fileAccess());
  CoreSession* core = w.session;
  addProjectFileMethods(
      *w.router, {[core] { return core->openBox(); }, [core] { return core->boxPublisher(); }},
      &core->fileSystem());
  addBackupFolderPick(*w.router, [core] { return core->backups(); });
  addPrintDialog(*w.router, GTK_WINDOW(w.window), core);
  core->offerFolderDialogs();
  w.view = makeView(&w);
  Window* page = &w;
  w.session->core().post([page] {
    page->session->peers().add(page->peer,
                               [page](const std::string& text) { deliverToPage(page, text); });
  });
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  webkit_web_view_load_uri(w.view, kStartPage);
  gtk_widget_show_all(w.window);
  if (w.smoke) {
    g_timeout_add(
        kSmokeTimeoutMs,
        [](gpointer data) -> gboolean {
          auto* win = static_cast<Window*>(data);
          *win->out << "bridge: timed out" << std::endl;
          win->exitCode = 1;
          onDelete(win->window, nullptr, win);
          return G_SOURCE_REMOVE;
        },
        &w);
  }
  gtk_main();
  gtk_widget_destroy(w.window);
  if (!w.stopped) {
    err << "velisk window: " << w.stopped.message() << "\n";
    return 1;
  }
  return w.exitCode;
}

}  // namespace velisk::host
