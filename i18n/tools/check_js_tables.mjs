// Checks the generated ES module: it imports, lists the six languages and
// holds, for each table file present, the same texts as that file.
//
// usage: node check_js_tables.mjs DATA_DIR MODULE.js
import { readFileSync, existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { deepStrictEqual } from "node:assert/strict";

const [dataDir, modulePath] = process.argv.slice(2);
const { languages, tables } = await import(pathToFileURL(resolve(modulePath)).href);
deepStrictEqual(languages, JSON.parse(readFileSync(join(dataDir, "languages.json"), "utf8")));
for (const { code } of languages) {
  const path = join(dataDir, `${code}.json`);
  if (existsSync(path)) deepStrictEqual(tables[code], JSON.parse(readFileSync(path, "utf8")));
  else deepStrictEqual(tables[code], undefined);
}
