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

test("the multi-selection reads from an object with a string primary and string ids, anything else is none", () => {
  assert.deepEqual(p.readMulti('{"primary": "a", "ids": ["a", "b"]}'), { primary: "a", ids: ["a", "b"] });
  for (const bad of ["{", "[]", '{"primary": 1, "ids": []}', '{"primary": "a"}', '{"primary": "a", "ids": [2]}', "null"]) {
    assert.equal(p.readMulti(bad), null, bad);
  }
  assert.equal(p.readMulti(null), null);
  assert.equal(p.writeMulti({ primary: "a" as never, ids: ["a" as never] }), '{"primary":"a","ids":["a"]}');
  assert.equal(p.writeMulti(null), null);
});

test("the caret reads from an object with a string id and a number offset, anything else is none", () => {
  assert.deepEqual(p.readCaret('{"id": "s1", "offset": 4}'), { id: "s1", offset: 4 });
  for (const bad of ["{", "[]", '{"id": 1, "offset": 4}', '{"id": "s1"}', '{"id": "s1", "offset": "4"}', "null"]) {
    assert.equal(p.readCaret(bad), null, bad);
  }
  assert.equal(p.readCaret(null), null);
  assert.equal(p.readCaret(p.writeCaret({ id: "s1" as never, offset: 7 }))?.offset, 7);
  assert.equal(p.readWelcomed("1") && p.readScopeHintShown("1"), true);
  assert.equal(p.readWelcomed(null) || p.readScopeHintShown("yes"), false);
});
