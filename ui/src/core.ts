// The core's methods as typed calls over the protocol client. State calls
// these; views never do, and nothing here builds a message by hand.
import type { CoreClient, Hello } from "./protocol";
import type { Project } from "./logic/tree";
import { isSaveState, type SaveState } from "./logic/save_badge";
import type { NodeId } from "./ids";

// The save status: its state, and when the last save succeeded (ms since the
// epoch; null before the first).
export interface SaveStatus {
  state: SaveState;
  at: number | null;
}

export interface FullProject {
  project: Project;
  words: number;
  save: { state: unknown; at?: unknown };
}

export function readSaveStatus(json: { state?: unknown; at?: unknown }): SaveStatus {
  return {
    state: isSaveState(json.state) ? json.state : "idle",
    at: typeof json.at === "number" ? json.at : null,
  };
}

// What the state needs of the core (a test passes a stand-in).
export type CoreCalls = Pick<Core, "hello" | "kvGet" | "kvSet" | "projectFull" | "setContent" | "saveStatus">;

export class Core {
  constructor(private readonly client: CoreClient) {}

  hello(): Promise<Hello> {
    return this.client.request<Hello>("app.hello");
  }

  // A stored value, or null when absent or when the store cannot be read.
  async kvGet(key: string): Promise<string | null> {
    try {
      const { value } = await this.client.request<{ value: string | null }>("kv.get", { key });
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  }

  // Stores `value` (null removes the key); a failed write changes nothing and
  // is not the writer's concern here, so it resolves false.
  async kvSet(key: string, value: string | null): Promise<boolean> {
    try {
      await this.client.request("kv.set", { key, value });
      return true;
    } catch {
      return false;
    }
  }

  projectFull(): Promise<FullProject> {
    return this.client.request<FullProject>("project.full");
  }

  setContent(id: NodeId, content: string): Promise<void> {
    return this.client.request("project.setContent", { id, content });
  }

  async saveStatus(): Promise<SaveStatus> {
    return readSaveStatus(await this.client.request<{ state?: unknown; at?: unknown }>("save.status"));
  }
}
