import { test } from "node:test";
import assert from "node:assert/strict";
import { synopsisWords } from "./synopsis";

test("a synopsis counts its words, not its punctuation", () => {
  const cases: Array<[string, number]> = [
    ["", 0],
    ["   ", 0],
    ["She waits.", 2],
    ["L’aube — enfin ! Mary-Jane doesn't care.", 5],
    ["Chapitre 12 : la fin", 4],
  ];
  for (const [text, words] of cases) assert.equal(synopsisWords(text), words, text);
});
