import { test } from "node:test";
import assert from "node:assert/strict";
import { readAddressParams, withoutAddressParams } from "./address";

test("a shared text joins its trimmed non-empty parts by a blank line", () => {
  const cases: Array<[string, string | null]> = [
    ["?text=an+idea", "an idea"],
    ["?title=%20Rain%20&text=&url=https%3A%2F%2Fexample.org", "Rain\n\nhttps://example.org"],
    ["?title=A&text=B&url=C", "A\n\nB\n\nC"],
    ["?text=%20%20", null],
    ["", null],
  ];
  for (const [search, expected] of cases) assert.equal(readAddressParams(search).sharedText, expected, search);
});

test("reprendre asks for the write view, with or without a value", () => {
  assert.equal(readAddressParams("?reprendre").resume, true);
  assert.equal(readAddressParams("?reprendre=1").resume, true);
  assert.equal(readAddressParams("?token=abc").resume, false);
});

test("the address keeps only what the interface does not read", () => {
  assert.equal(withoutAddressParams("?token=abc&text=an+idea&lang=fr&reprendre"), "?token=abc");
  assert.equal(withoutAddressParams("?title=x&url=y"), "");
  assert.equal(withoutAddressParams("?token=abc&tour"), "?token=abc&tour");
});
