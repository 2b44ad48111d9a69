// Branded identifiers, so that a node id cannot be mixed up with another
// string or an offset with another number.
declare const brand: unique symbol;
type Brand<T, B extends string> = T & { readonly [brand]: B };

export type NodeId = Brand<string, "NodeId">;
export type Utf16Offset = Brand<number, "Utf16Offset">;

export const nodeId = (id: string): NodeId => id as NodeId;
export const utf16Offset = (n: number): Utf16Offset => n as Utf16Offset;
