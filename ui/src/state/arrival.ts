// The first steps: the arrival of a writer not yet welcomed (starting to
// write opens the first scene of the Manuscript), the quick capture card of a
// text shared through the address, and the address's "reprendre".
import type { CommandResult } from "../core";
import type { NodeId } from "../ids";
import { readAddressParams } from "../logic/address";
import { firstDoc, type Project } from "../logic/tree";
import type { View } from "../logic/views";
import { signal, type Signal } from "./signal";

export interface ArrivalCalls {
  command(name: string, params?: Record<string, unknown>): Promise<CommandResult>;
}

export interface ArrivalHost {
  readonly project: Signal<Project>;
  readonly view: Signal<View>;
  readonly welcomed: Signal<boolean>;
  readonly readOnly: Signal<boolean>;
  markWelcomed(): void;
  setView(view: View): void;
  select(id: NodeId): void;
  takeOutcome(result: CommandResult): void;
}

export class ArrivalState {
  // The text shared through the address, waiting on the quick capture card.
  readonly shared: Signal<string | null>;
  // The last capture was refused: there was nothing to capture.
  readonly captureEmpty = signal(false);

  constructor(
    private readonly core: ArrivalCalls,
    private readonly host: ArrivalHost,
    search: string,
  ) {
    const params = readAddressParams(search);
    this.shared = signal(params.sharedText);
    if (params.resume) host.view.value = "write";
  }

  // Starting to write: the writer is welcomed and the first scene of the
  // Manuscript opens in the write view. Its id, or null without one.
  startWriting(): NodeId | null {
    this.host.markWelcomed();
    this.host.setView("write");
    const project = this.host.project.peek();
    const first = firstDoc(project, project.rootId);
    if (first) this.host.select(first);
    return first;
  }

  // Captures the text into the inbox; a blank one is refused by the core.
  async capture(text: string): Promise<void> {
    if (this.host.readOnly.peek()) return;
    const result = await this.core.command("cmd.capture", { text });
    if (result.message?.key === "missing_capture_text") {
      this.captureEmpty.value = true;
      return;
    }
    this.captureEmpty.value = false;
    this.shared.value = null;
    this.host.takeOutcome(result);
  }

  // "open Velisk": the card goes, nothing is captured.
  dismissCapture(): void {
    this.captureEmpty.value = false;
    this.shared.value = null;
  }
}
