// The page address parameters the interface understands, read once at start:
// "reprendre" (open the write view), "title" / "text" / "url" (a shared
// text for the quick capture card) and "lang" (read by the language choice).
// Then the address is cleaned of them.

export interface AddressParams {
  // Open the write view whatever view was remembered.
  resume: boolean;
  // The shared text: the trimmed non-empty values of title, text and url,
  // joined by a blank line; null when none.
  sharedText: string | null;
}

const kSharedParts = ["title", "text", "url"] as const;
const kUnderstood = ["reprendre", "lang", ...kSharedParts] as const;

export function readAddressParams(search: string): AddressParams {
  const params = new URLSearchParams(search);
  const parts = kSharedParts.map((name) => (params.get(name) ?? "").trim()).filter((part) => part !== "");
  return { resume: params.has("reprendre"), sharedText: parts.length ? parts.join("\n\n") : null };
}

// The address's query without the parameters above ("" when nothing is left).
export function withoutAddressParams(search: string): string {
  const params = new URLSearchParams(search);
  if (!kUnderstood.some((name) => params.has(name))) return search;
  for (const name of kUnderstood) params.delete(name);
  const rest = params.toString();
  return rest ? `?${rest}` : "";
}
