// The card shown instead of the window when the box could not be opened (a
// read that failed now, a newer format): what happened, that nothing was
// written, and "try again", which asks the core to open it anew.
import { tables } from "velisk:messages";
import type { OpeningFailure } from "../core";
import { failureKey } from "../logic/opening";
import { chooseStartupLanguage, kLanguageKey, lookup, type LanguageCode } from "../logic/language";
import type { CoreClient } from "../protocol";
import { h } from "./dom";

// Asks the core why the box is not open; null when it is (or cannot say).
async function failureOf(client: CoreClient): Promise<OpeningFailure | null> {
  try {
    const state = await client.request<{ open: boolean; failure?: OpeningFailure }>("box.state");
    return state.open ? null : (state.failure ?? null);
  } catch {
    return null;
  }
}

// The interface's language, chosen as the shell chooses it (nothing stored).
async function languageOf(client: CoreClient): Promise<LanguageCode> {
  let stored: string | null = null;
  try {
    const { value } = await client.request<{ value: string | null }>("kv.get", { key: kLanguageKey });
    if (typeof value === "string") stored = value;
  } catch {
    // the default language
  }
  return chooseStartupLanguage(stored, window.location.search).language;
}

// Shows the card in `root` when the box is not open; resolves whether it did.
export async function showOpeningFailure(client: CoreClient, root: HTMLElement): Promise<boolean> {
  const failure = await failureOf(client);
  if (!failure) return false;
  const language = await languageOf(client);
  const t = (key: string): string => lookup(tables, language, key);
  const retry = h("button", { type: "button", class: "door primary", "data-action": "retry" }, t("opening_retry"));
  const detail = h("p", { class: "opening-detail" }, failure.message);
  retry.addEventListener("click", async () => {
    retry.disabled = true;
    try {
      await client.request("box.retry");
      const again = await failureOf(client);
      if (!again) {
        window.location.reload();
        return;
      }
      detail.textContent = again.message;
    } finally {
      retry.disabled = false;
    }
  });
  const card = h("section", { class: "card opening-card", role: "alertdialog", "aria-label": t("opening_failed_title") },
    h("header", {}, h("h2", {}, t("opening_failed_title"))),
    h("p", { class: "lead" }, t(failureKey(failure))),
    detail,
    h("div", { class: "doors" }, retry));
  document.documentElement.lang = language;
  root.classList.remove("starting");
  root.replaceChildren(h("div", { class: "backdrop opening-failure" }, card));
  return true;
}
