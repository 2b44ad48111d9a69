// The return banner, shown once when the writer comes back after ten days or
// more away: the manuscript's words and the last day words were written.
import type { Shell } from "../state/shell";
import { h } from "./dom";

// "2026-11-30" in the interface language ("30 November 2026").
function dayText(day: string, language: string): string {
  const [year, month, date] = day.split("-").map(Number);
  if (!year || !month || !date) return day;
  const when = new Date(Date.UTC(year, month - 1, date));
  return new Intl.DateTimeFormat(language, { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }).format(when);
}

// Asks the core once and, when it says so, puts the banner into `banners`.
export async function showReturnBanner(shell: Shell, banners: HTMLElement): Promise<void> {
  const figures = await shell.returnBanner();
  if (!figures || !figures.latestDay) return;
  const banner = h("div", { class: "banner return-banner", role: "status" });
  const close = h("button", { class: "quiet", type: "button", onclick: () => banner.remove() }, shell.t("help_close"));
  banner.append(
    h("span", {}, shell.t("return_intact", { n: figures.words, date: dayText(figures.latestDay, shell.language) })),
    close,
  );
  banners.append(banner);
}
