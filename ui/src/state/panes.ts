// The panes open beside the main page of the write view, remembered per box
// in the core's key-value store; opening the current node in one, closing one.
import type { CoreCalls } from "../core";
import type { NodeId } from "../ids";
import { closedPanes, keptPanes, openedPanes, panesKey, readPanes, writePanes } from "../logic/panes";
import type { Shell } from "./shell";
import { signal } from "./signal";

export class PanesState {
  // The nodes open in panes, in the order they were opened.
  readonly ids = signal<readonly NodeId[]>([]);
  // The pane holding the keyboard focus (the panes' view tells).
  focused: () => NodeId | null = () => null;
  private key: string | null = null;

  constructor(
    private readonly core: Pick<CoreCalls, "kvGet" | "kvSet">,
    private readonly shell: Shell,
  ) {}

  // Reads the panes of box `boxId` (on opening it).
  async load(boxId: string): Promise<void> {
    const key = panesKey(boxId);
    const stored = await this.core.kvGet(key);
    this.key = key;
    this.ids.value = readPanes(stored, this.shell.project.peek());
  }

  // The panes whose node is still there, out of the trash (read in an effect,
  // it follows the list and the box).
  live(): NodeId[] {
    return keptPanes(this.ids.value, this.shell.project.value);
  }

  // Opens the selected node in a new pane of a window `width` px wide.
  open(width: number): void {
    const opened = openedPanes(this.live(), this.shell.selection.peek(), this.shell.project.peek(), width);
    if (opened === "full") this.shell.message.value = { key: "st_panes_full" };
    if (opened === null || opened === "full") return;
    this.store(opened);
    this.shell.setView("write");
  }

  // Closes pane `id`, else the focused pane, else the last one.
  close(id: NodeId | null = this.focused()): void {
    const live = this.live();
    if (live.length > 0) this.store(closedPanes(live, id));
  }

  private store(ids: readonly NodeId[]): void {
    this.ids.value = ids;
    if (this.key !== null) void this.core.kvSet(this.key, writePanes(ids));
  }
}
