// The interface language: the six codes, the look-up with its fallback, the
// filled forms, and the choice made at start-up. Pure: tables come in as values.

export const kLanguages = ["en", "fr", "de", "es", "it", "pt"] as const;
export type LanguageCode = (typeof kLanguages)[number];
export type Tables = Readonly<Record<string, Readonly<Record<string, string>>>>;

export const kLanguageKey = "zv:velisk:lang";

export function isLanguageCode(text: string): text is LanguageCode {
  return (kLanguages as readonly string[]).includes(text);
}

// The current table's text, else the English one, else the key itself.
export function lookup(tables: Tables, language: LanguageCode, key: string): string {
  return tables[language]?.[key] ?? tables.en?.[key] ?? key;
}

// One number format per language: making one costs far more than using it,
// and a long binder fills thousands of texts.
const numberFormats = new Map<LanguageCode, Intl.NumberFormat>();
function numberFormat(language: LanguageCode): Intl.NumberFormat {
  let format = numberFormats.get(language);
  if (!format) numberFormats.set(language, (format = new Intl.NumberFormat(language)));
  return format;
}

// The text with every {name} replaced by its value; numbers are grouped as the
// language does. Placeholders without a value stay.
export function fill(
  text: string,
  language: LanguageCode,
  values: Readonly<Record<string, string | number>>,
): string {
  const numbers = numberFormat(language);
  return text.replace(/\{([a-z_]+)\}/g, (whole, name: string) => {
    const value = values[name];
    if (value === undefined) return whole;
    return typeof value === "number" ? numbers.format(value) : value;
  });
}

// "  FR! " -> "fr": trimmed, lower-cased, without a trailing run of non-letters.
export function normaliseLanguageParam(text: string): string {
  return text.trim().toLowerCase().replace(/\P{L}+$/u, "");
}

export interface StartupLanguage {
  language: LanguageCode;
  // The code to store under kLanguageKey, or null to store nothing.
  store: LanguageCode | null;
}

// A stored value wins (an unknown one gives English and is left as it is);
// with nothing stored, the address's "lang" parameter chooses and is stored.
export function chooseStartupLanguage(stored: string | null, search: string): StartupLanguage {
  if (stored !== null) return { language: isLanguageCode(stored) ? stored : "en", store: null };
  const param = new URLSearchParams(search).get("lang");
  if (param !== null) {
    const code = normaliseLanguageParam(param);
    if (isLanguageCode(code)) return { language: code, store: code };
  }
  return { language: "en", store: null };
}

// The address's query without its "lang" parameter ("" when nothing is left).
export function withoutLanguageParam(search: string): string {
  const params = new URLSearchParams(search);
  if (!params.has("lang")) return search;
  params.delete("lang");
  const rest = params.toString();
  return rest ? `?${rest}` : "";
}
