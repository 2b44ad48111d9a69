// The entry point: connects to the core and loads the editor rules, starts
// the shell (language, preferences, open box) and mounts the window's frame;
// then follows the save status.
import { Core } from "./core";
import { loadEditorRules } from "./editor/rules";
import { withoutAddressParams } from "./logic/address";
import { CoreClient } from "./protocol";
import { ImportState } from "./state/import";
import { startShell } from "./state/shell";
import { flushWhenLeaving } from "./text/leaving";
import { mountApp } from "./views/app";
import { showOpeningFailure } from "./views/opening_failure";

async function start(): Promise<void> {
  const [client] = await Promise.all([CoreClient.connect(window.location), loadEditorRules()]);
  // The launch's steps, as bench/launch_page.mjs reports them.
  performance.mark("velisk:connected");
  const core = new Core(client);
  const shell = await startShell(core, {
    search: window.location.search,
    reload: () => window.location.reload(),
    isPhone: () => window.matchMedia("(max-width: 700px)").matches,
    width: () => window.innerWidth,
  }).catch(async (error: unknown) => {
    // The box could not be opened: say why, with "try again".
    if (await showOpeningFailure(client, document.getElementById("app")!)) return null;
    throw error;
  });
  if (!shell) return;
  performance.mark("velisk:shell");
  const search = withoutAddressParams(window.location.search);
  if (search !== window.location.search) {
    history.replaceState(history.state, "", `${window.location.pathname}${search}${window.location.hash}`);
  }
  shell.importer = new ImportState(core, shell);
  mountApp(shell, document.getElementById("app")!);
  performance.mark("velisk:mounted");
  // The first screen is drawn: the rest of the book's texts come in idle time.
  shell.loadRestOfTexts(() => performance.mark("velisk:texts"));
  flushWhenLeaving(() => shell.flushTexts());
}

start().catch((error) => {
  console.error("velisk: the core did not answer", error);
  const status = document.getElementById("status");
  if (status) status.dataset.state = "failed";
});
