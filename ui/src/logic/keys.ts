// The keys of a shortcut as the platform names them. The catalogue writes
// them with the Mac's symbols (⌘ ⇧ ⌥ ⌃ ↵ ⌫); elsewhere ⌘ is the Control key
// and the keys are spelled out: "⇧⌘I" reads "Ctrl+Shift+I".

// Whether the page runs on a Mac (or an iPhone or iPad, which show the same symbols).
export function isMacPlatform(): boolean {
  const nav = globalThis.navigator as (Navigator & { userAgentData?: { platform?: string } }) | undefined;
  const platform = nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || "";
  return /Mac|iPhone|iPad|iPod/i.test(platform);
}

const kKeyNames: Readonly<Record<string, string>> = { "↵": "Enter", "⌫": "Backspace", "⌦": "Delete" };

// `text` with every run of modifier symbols (and the key after it) in the
// platform's words; unchanged on a Mac.
export function platformKeys(text: string, mac: boolean): string {
  if (mac) return text;
  return text.replace(/([⌃⌥⇧⌘]+)([^\s⌃⌥⇧⌘)]?)/gu, (_whole, modifiers: string, key: string) => {
    const command = modifiers.includes("⌘");
    const names: string[] = [];
    if (command || modifiers.includes("⌃")) names.push("Ctrl");
    if (command && modifiers.includes("⌃")) names.push("Super"); // ⌃ beside ⌘ is the other modifier key
    if (modifiers.includes("⌥")) names.push("Alt");
    if (modifiers.includes("⇧")) names.push("Shift");
    if (key) names.push(kKeyNames[key] ?? key.toUpperCase());
    return names.join("+");
  });
}

// A key on its own (↵, ⌫) in the platform's words.
export function platformKey(key: string, mac: boolean): string {
  return mac ? key : (kKeyNames[key] ?? key);
}
