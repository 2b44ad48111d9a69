// Splices as the protocol carries them: at `at` (UTF-16 units, as JavaScript
// strings count), remove `del` units, then insert `ins`; a list applies one
// after the other. How two concurrent lists are reconciled is the core's
// algorithm, handed to the page through the editor rules module.
export interface Splice {
  at: number;
  del: number;
  ins: string;
}

// The reconciling functions (the page gets them from the compiled core).
export interface SpliceAlgebra {
  // `mine` rewritten to apply after `theirs`; `mineFirst`: at one place, my
  // insertion goes before theirs.
  transform(mine: readonly Splice[], theirs: readonly Splice[], mineFirst: boolean): Splice[];
  // `first` then `second` as one list.
  compose(first: readonly Splice[], second: readonly Splice[]): Splice[];
}

// `text` with `splices` applied; throws when one does not fit (a bug on one
// side: the caller asks the core for the text again).
export function applySplices(text: string, splices: readonly Splice[]): string {
  let out = text;
  for (const s of splices) {
    if (s.at < 0 || s.del < 0 || s.at + s.del > out.length) {
      throw new RangeError(`splice ${s.at}+${s.del} past the end of ${out.length}`);
    }
    out = out.slice(0, s.at) + s.ins + out.slice(s.at + s.del);
  }
  return out;
}

// The one splice from `before` to `after` (common prefix and suffix kept);
// none when equal. What the page sends after an input event.
export function spliceBetween(before: string, after: string): Splice[] {
  let prefix = 0;
  const shorter = Math.min(before.length, after.length);
  while (prefix < shorter && before.charCodeAt(prefix) === after.charCodeAt(prefix)) prefix++;
  const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;
  if (prefix > 0 && (isLow(before.charCodeAt(prefix)) || isLow(after.charCodeAt(prefix)))) prefix--;
  let suffix = 0;
  while (
    suffix < shorter - prefix &&
    before.charCodeAt(before.length - 1 - suffix) === after.charCodeAt(after.length - 1 - suffix)
  ) {
    suffix++;
  }
  if (suffix > 0 && isLow(before.charCodeAt(before.length - suffix))) suffix--;
  if (prefix === before.length && prefix === after.length) return [];
  return [{ at: prefix, del: before.length - prefix - suffix, ins: after.slice(prefix, after.length - suffix) }];
}
