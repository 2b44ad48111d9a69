import { test } from "node:test";
import assert from "node:assert/strict";
import { readingTimeText } from "./reading_time";

test("a reading time: minutes under an hour, then hours and two-digit minutes", () => {
  const cases: Array<[number, string, string]> = [
    [1, "en", "1 min"],
    [59, "en", "59 min"],
    [60, "en", "1h"],
    [120, "fr", "2h"],
    [125, "de", "2h05"],
    [611, "en", "10h11"],
  ];
  for (const [minutes, language, expected] of cases) {
    assert.equal(readingTimeText(minutes, language), expected, `${minutes} in ${language}`);
  }
});
