// Writes NOTICES.txt: the open-source components the application ships or
// links, each with the licence and copyright text its Debian package carries
// (the packages the setup script installs). A package whose text is not on
// this machine is named with where its text lives, so the file never claims
// less than it should silently.
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const kDocs = "/usr/share/doc";

// What the core links or compiles in, and what the page runs.
const kComponents = [
  { name: "GTK 3 (the window)", packages: ["libgtk-3-0"] },
  { name: "WebKitGTK and JavaScriptCore (the window's web view)", packages: ["libwebkit2gtk-4.1-0"] },
  { name: "GLib", packages: ["libglib2.0-0"] },
  { name: "cairo (the window's icon)", packages: ["libcairo2"] },
  { name: "ICU (text boundaries and collation)", packages: [/^libicu\d+$/] },
  { name: "zlib", packages: ["zlib1g"] },
  { name: "libdeflate (document compression)", packages: ["libdeflate0"] },
  { name: "Brotli (the embedded interface)", packages: ["libbrotli1"] },
  { name: "OpenSSL (encryption)", packages: ["libssl3"] },
  { name: "JSON for Modern C++ (compiled in)", packages: ["nlohmann-json3-dev"] },
  { name: "Emscripten's runtime and libraries (compiled into the editor's WebAssembly module)", packages: ["emscripten"] },
];

// The shipped fonts (export/fonts), each served with its licence text.
const kFonts = [
  ["literata", "Literata"],
  ["eb-garamond", "EB Garamond"],
  ["source-serif-4", "Source Serif 4"],
  ["alegreya", "Alegreya"],
  ["atkinson-hyperlegible-next", "Atkinson Hyperlegible Next"],
  ["ia-writer-quattro", "iA Writer Quattro"],
  ["courier-prime", "Courier Prime"],
];

function packageDir(pattern) {
  if (typeof pattern === "string") return pattern;
  if (!existsSync(kDocs)) return null;
  return readdirSync(kDocs).filter((d) => pattern.test(d)).sort().pop() ?? null;
}

export function writeNotices(path) {
  const parts = [
    "Velisk uses the open-source components below. Each section gives the",
    "component, the Debian package it comes from, and that package's licence",
    "and copyright notices.",
    "",
  ];
  for (const { name, packages } of kComponents) {
    for (const pattern of packages) {
      const dir = packageDir(pattern);
      const file = dir ? join(kDocs, dir, "copyright") : null;
      parts.push("=".repeat(78), `${name}`, `Debian package: ${dir ?? String(pattern)}`, "=".repeat(78), "");
      parts.push(file && existsSync(file)
        ? readFileSync(file, "utf8").trimEnd()
        : `The licence and copyright notices are those of the package, in ${kDocs}/<package>/copyright.`);
      parts.push("");
    }
  }
  parts.push("=".repeat(78), "Fonts (SIL Open Font License 1.1)", "=".repeat(78), "",
    ...kFonts.map(([id, family]) => `${family}: /fonts/${id}/OFL.txt (from the npm package @fontsource/${id})`), "");
  writeFileSync(path, parts.join("\n"));
}
