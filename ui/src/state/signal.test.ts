import { test } from "node:test";
import assert from "node:assert/strict";
import { effect, signal } from "./signal";

test("an effect runs again when a signal it read changes, and only then", () => {
  const a = signal(1);
  const b = signal("x");
  const seen: string[] = [];
  const stop = effect(() => {
    seen.push(a.value > 1 ? `${a.value}${b.value}` : String(a.value));
  });
  b.value = "y"; // not read yet
  a.value = 2;
  a.value = 2; // unchanged
  b.value = "z";
  stop();
  a.value = 3;
  assert.deepEqual(seen, ["1", "2y", "2z"]);
  assert.equal(a.peek(), 3);
});
