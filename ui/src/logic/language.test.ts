import { test } from "node:test";
import assert from "node:assert/strict";
import { chooseStartupLanguage, fill, lookup, normaliseLanguageParam, withoutLanguageParam } from "./language";

const tables = { en: { a: "A", b: "B {n} of {total}" }, fr: { a: "À" } };

test("a key falls back to English, then to itself", () => {
  assert.equal(lookup(tables, "fr", "a"), "À");
  assert.equal(lookup(tables, "fr", "b"), "B {n} of {total}");
  assert.equal(lookup(tables, "de", "a"), "A");
  assert.equal(lookup(tables, "fr", "nowhere"), "nowhere");
});

test("placeholders take their values, numbers grouped by language", () => {
  assert.equal(fill("{n} of {total} {x}", "en", { n: 80000, total: "12" }), "80,000 of 12 {x}");
  assert.equal(fill("{n}", "fr", { n: 80000 }), "80\u202f000");
});

test("the address parameter is trimmed, lower-cased and loses trailing non-letters", () => {
  assert.equal(normaliseLanguageParam("  FR! "), "fr");
  assert.equal(normaliseLanguageParam("De-12?"), "de");
  assert.equal(normaliseLanguageParam("!it"), "!it");
});

test("a stored language wins over the address and nothing is written", () => {
  assert.deepEqual(chooseStartupLanguage("fr", "?lang=de"), { language: "fr", store: null });
  assert.deepEqual(chooseStartupLanguage("xx", "?lang=de"), { language: "en", store: null });
});

test("with nothing stored the address chooses and is stored", () => {
  assert.deepEqual(chooseStartupLanguage(null, "?token=t&lang=FR!"), { language: "fr", store: "fr" });
  assert.deepEqual(chooseStartupLanguage(null, "?lang=klingon"), { language: "en", store: null });
  assert.deepEqual(chooseStartupLanguage(null, ""), { language: "en", store: null });
});

test("only the lang parameter leaves the address", () => {
  assert.equal(withoutLanguageParam("?token=t&lang=fr"), "?token=t");
  assert.equal(withoutLanguageParam("?lang=fr"), "");
  assert.equal(withoutLanguageParam("?token=t"), "?token=t");
});
