// The word count shown under a synopsis field: runs of letters or digits
// (with inner apostrophes and hyphens) count as one word each.
const kWord = /[\p{L}\p{N}]+(?:['’\-][\p{L}\p{N}]+)*/gu;

export function synopsisWords(text: string): number {
  return text.match(kWord)?.length ?? 0;
}
