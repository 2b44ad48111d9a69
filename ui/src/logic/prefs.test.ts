import { test } from "node:test";
import assert from "node:assert/strict";
import * as p from "./prefs";

test("missing or unknown values read as the defaults", () => {
  assert.equal(p.readTheme(null), "light");
  assert.equal(p.readTheme("purple"), "light");
  assert.equal(p.readTheme("dark"), "dark");
  assert.equal(p.readTextSize(null), "m");
  assert.equal(p.readTextSize("xl"), "m");
  assert.equal(p.readTextSize("l"), "l");
  assert.equal(p.readTypewriter(null), "always");
  assert.equal(p.readTypewriter("focus"), "focus");
  assert.equal(p.readAutocorrect(null), true);
  assert.equal(p.readAutocorrect("0"), false);
  assert.equal(p.readInspector(null), false);
  assert.equal(p.readInspector("1"), true);
});

test("the defaults of text size, typewriter and inspector remove their keys", () => {
  assert.equal(p.writeTextSize("m"), null);
  assert.equal(p.writeTypewriter("always"), null);
  assert.equal(p.writeInspector(false), null);
  for (const size of ["s", "m", "l"] as const) assert.equal(p.readTextSize(p.writeTextSize(size)), size);
  for (const t of ["off", "focus", "always"] as const) assert.equal(p.readTypewriter(p.writeTypewriter(t)), t);
  for (const theme of ["light", "dark"] as const) assert.equal(p.readTheme(p.writeTheme(theme)), theme);
  assert.deepEqual(p.textSizePixels, { s: 16, m: 18, l: 21 });
});

test("collapsed folders read from a JSON array of ids, anything else is none", () => {
  assert.deepEqual(p.readCollapsed('["a", 3, "b", "a"]'), ["a", "b"]);
  assert.deepEqual(p.readCollapsed("{"), []);
  assert.deepEqual(p.readCollapsed('{"a": 1}'), []);
  assert.deepEqual(p.readCollapsed(null), []);
  const ids = p.toggled(p.toggled([], "a" as never), "b" as never);
  assert.equal(p.writeCollapsed(ids), '["a","b"]');
  assert.equal(p.writeCollapsed(p.toggled(p.toggled(ids, "a" as never), "b" as never)), null);
});
