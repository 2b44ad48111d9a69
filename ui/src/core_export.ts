// The core's export writer methods as typed calls, over the core's generic
// export request.
import type { Delivered, Weakness } from "./logic/export_writers";
import type { ExportCalls, ExportRequest, PrintOutcome } from "./state/export_writers";

export interface ExportRequester {
  exportRequest<T>(method: string, params?: Record<string, unknown>): Promise<T>;
}

export function exportCalls(core: ExportRequester): ExportCalls {
  return {
    async exportWriters() {
      const { kinds } = await core.exportRequest<{ kinds: string[] }>("export.writers");
      return Array.isArray(kinds) ? kinds : [];
    },
    exportDeliver(request: ExportRequest) {
      return core.exportRequest<Delivered>("export.deliver", { ...request });
    },
    async exportPasswordCheck(password: string) {
      const { weakness } = await core.exportRequest<{ weakness: Weakness }>("export.passwordCheck", { password });
      return weakness;
    },
    async exportOpenFolder() {
      await core.exportRequest("export.openFolder");
    },
    exportPrint(content) {
      return core.exportRequest<PrintOutcome>("export.print", content ? { content } : {});
    },
  };
}
