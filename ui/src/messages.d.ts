// The message tables, generated at build time from the catalogue's JSON files
// (i18n/tools/make_js_tables.mjs) and bundled under this name by build.mjs.
declare module "velisk:messages" {
  export const languages: ReadonlyArray<{ code: string; name: string }>;
  export const tables: Readonly<Record<string, Readonly<Record<string, string>>>>;
}
