// The daily backups' rows of the settings panel (one button per backup, the
// copy folder, "back up now") and the protection review card.
import type { Shell } from "../state/shell";
import { effect } from "../state/signal";
import { h } from "./dom";

// "2026-11-30" in the interface language ("30 November 2026").
function dayText(day: string, language: string): string {
  const [year, month, date] = day.split("-").map(Number);
  if (!year || !month || !date) return day;
  const when = new Date(Date.UTC(year, month - 1, date));
  return new Intl.DateTimeFormat(language, { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }).format(when);
}

export function backupSettings(shell: Shell): HTMLElement {
  const state = shell.backups;
  const list = h("div", { class: "backup-list" });
  const folderValue = h("span", { class: "folder-path" });
  const choose = h("button", { type: "button", class: "quiet", onclick: () => void state.chooseFolder() },
    shell.t("folder_copy_choose"));
  const now = h("button", { type: "button", class: "quiet", onclick: () => void state.backUpNow() }, shell.t("backups_now"));
  const unavailable = h("p", { class: "hint" }, shell.t("folder_copy_unavailable"));
  effect(() => {
    const listing = state.listing.value;
    const backups = listing?.backups ?? [];
    list.replaceChildren(...(backups.length === 0
      ? [h("p", { class: "hint" }, shell.t("backups_empty_desktop"))]
      : backups.map((b) => {
        const date = dayText(b.date, shell.language);
        return h("button", { type: "button", class: "quiet", "data-backup": b.name,
          title: shell.t("backups_download_tt", { date }), onclick: () => void state.download(b.name) }, date);
      })));
    const offered = listing !== null && listing.folderState !== "indisponible";
    folderValue.textContent = listing?.folder ?? shell.t("folder_copy_none");
    choose.hidden = !offered;
    unavailable.hidden = offered || listing === null;
  });
  effect(() => {
    if (shell.settingsOpen.value) void state.refresh();
  });
  return h("section", { class: "setting-group", "data-setting": "backups" },
    h("h3", {}, shell.t("backups_label")),
    h("p", { class: "hint" }, shell.t("backups_hint_desktop")),
    list,
    h("div", { class: "setting", "data-setting": "backup-now" }, now),
    h("div", { class: "setting stacked", "data-setting": "folder-copy" },
      h("span", { class: "label" }, shell.t("folder_copy_label")), folderValue, choose, unavailable));
}

// The review card: shown while armed with something missing, until the
// writer sets it aside for this run.
export function protectionReview(shell: Shell): HTMLElement {
  const state = shell.backups;
  const blocks = h("div", { class: "review-blocks" });
  const later = h("button", { type: "button", class: "quiet", onclick: () => (state.reviewSetAside.value = true) },
    shell.t("bilan_plus_tard"));
  const card = h("section", { class: "banner review-card", role: "region", "aria-labelledby": "review-title" },
    h("h3", { id: "review-title" }, shell.t("bilan_titre")), blocks, h("div", { class: "review-actions" }, later));
  effect(() => {
    const { armed, missing } = state.review.value;
    const offered = state.listing.value?.folderState !== undefined && state.listing.value.folderState !== "indisponible";
    card.hidden = !armed || missing.length === 0 || state.reviewSetAside.value;
    blocks.replaceChildren(...missing.filter((m) => m === "copie").map(() => {
      const folder = h("button", { type: "button", onclick: () => void state.chooseFolder() }, shell.t("bilan_dossier"));
      folder.hidden = !offered;
      return h("div", { class: "review-block", "data-measure": "copie" }, h("p", {}, shell.t("bilan_copie")), folder);
    }));
  });
  // Asked at start, then again a moment after the words change (the review
  // arms at the 150th word written since opening).
  let timer: ReturnType<typeof setTimeout> | undefined;
  effect(() => {
    void shell.words.value;
    clearTimeout(timer);
    timer = setTimeout(() => void state.checkReview(), 1500);
  });
  void state.refresh().then(() => state.checkReview());
  return card;
}
