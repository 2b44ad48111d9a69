// Where the write view puts the caret next (a command's answer, a search
// result, a find match) and how.
import type { NodeId } from "../ids";

export interface CaretRequest {
  doc: NodeId;
  offset: number;
  // With an end: the range [offset, end) is selected.
  end?: number;
  // The focus stays where it is (the find field); the range is painted instead.
  keepFocus?: boolean;
  // Painted with the find panel's highlight.
  highlight?: boolean;
  // The view does not scroll.
  noScroll?: boolean;
}

// The find panel's painted match.
export interface FindHighlight {
  doc: NodeId;
  start: number;
  end: number;
}
