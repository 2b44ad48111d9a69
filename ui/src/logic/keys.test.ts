import { test } from "node:test";
import assert from "node:assert/strict";
import { platformKeys } from "./keys";

test("keys read in the platform's words off a Mac, and as they are on one", () => {
  const cases: Array<[string, string]> = [
    ["⌘Z / ⇧⌘Z", "Ctrl+Z / Ctrl+Shift+Z"],
    ["scene inspector (⇧⌘I)", "scene inspector (Ctrl+Shift+I)"],
    ["capture an idea (⌘↵)", "capture an idea (Ctrl+Enter)"],
    ["move to trash (⌘⌫)", "move to trash (Ctrl+Backspace)"],
    ["⌥⇧⌘↑ / ⌥⇧⌘↓", "Ctrl+Alt+Shift+↑ / Ctrl+Alt+Shift+↓"],
    ["⌃⌘↑", "Ctrl+Super+↑"],
    ["previous (⇧↵)", "previous (Shift+Enter)"],
    ["hold ⌥ to keep it", "hold Alt to keep it"],
    ["back (⌘[)", "back (Ctrl+[)"],
    ["no keys here", "no keys here"],
  ];
  for (const [mac, other] of cases) {
    assert.equal(platformKeys(mac, false), other);
    assert.equal(platformKeys(mac, true), mac);
  }
});
