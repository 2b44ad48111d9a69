// The daily backups and the protection review as the page shows them: the
// listing of the settings rows, the review card's measures, and the
// commands (back up now, download one, choose a copy folder).
import type { BackupListing, CoreCalls, FolderCopyAnswer, ReviewState } from "../core";
import { signal } from "./signal";

type BackupCalls = Pick<CoreCalls, "backupsList" | "backupsNow" | "backupsDownload" | "backupsPickFolder" | "reviewState">;

// What the status line says: a catalogue key, its values, a path after it.
export interface BackupMessage {
  key: string;
  values?: Record<string, string | number>;
  detail?: string;
}

// The catalogue key of a folder copy's failure.
export function folderFailureKey(failure: FolderCopyAnswer["failure"]): string {
  switch (failure) {
    case "quota":
      return "folder_copy_failed_quota";
    case "permission":
      return "folder_copy_failed_permission";
    case "missing":
      return "folder_copy_failed_missing";
    default:
      return "folder_copy_failed";
  }
}

export class BackupsState {
  readonly listing = signal<BackupListing | null>(null);
  readonly review = signal<ReviewState>({ armed: false, missing: [] });
  // The writer closed the review: set aside until the next start.
  readonly reviewSetAside = signal(false);

  constructor(
    private readonly core: BackupCalls,
    private readonly say: (message: BackupMessage) => void,
  ) {}

  async refresh(): Promise<void> {
    try {
      this.listing.value = await this.core.backupsList();
    } catch {
      this.listing.value = null;
    }
  }

  async checkReview(): Promise<void> {
    try {
      this.review.value = await this.core.reviewState();
    } catch {
      // no box open: nothing to review
    }
  }

  async backUpNow(): Promise<void> {
    const answer = await this.core.backupsNow().catch(() => ({ written: false, failure: "unknown" }));
    this.say({ key: answer.written ? "backups_done" : "backups_failed" });
    await this.refresh();
  }

  async download(name: string): Promise<void> {
    try {
      const { path } = await this.core.backupsDownload(name);
      this.say({ key: "st_archive_to", detail: path });
    } catch {
      this.say({ key: "st_export_failed" });
    }
  }

  async chooseFolder(): Promise<void> {
    let answer: FolderCopyAnswer | null;
    try {
      answer = await this.core.backupsPickFolder();
    } catch {
      answer = { copied: false, failure: "unknown" };
    }
    if (!answer) return; // cancelled
    if (!answer.copied) {
      this.say({ key: folderFailureKey(answer.failure) });
      return;
    }
    if (answer.listing) this.listing.value = answer.listing;
    this.say({ key: "folder_copy_done" });
    await this.checkReview();
  }
}
