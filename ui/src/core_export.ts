// The core's export writer methods as typed calls over the protocol client.
import type { CoreClient } from "./protocol";
import type { Delivered, Weakness } from "./logic/export_writers";
import type { ExportCalls, ExportRequest } from "./state/export_writers";

export function exportCalls(client: CoreClient): ExportCalls {
  return {
    async exportWriters() {
      const { kinds } = await client.request<{ kinds: string[] }>("export.writers");
      return Array.isArray(kinds) ? kinds : [];
    },
    exportDeliver(request: ExportRequest) {
      return client.request<Delivered>("export.deliver", { ...request });
    },
    async exportPasswordCheck(password: string) {
      const { weakness } = await client.request<{ weakness: Weakness }>("export.passwordCheck", { password });
      return weakness;
    },
    async exportOpenFolder() {
      await client.request("export.openFolder");
    },
  };
}
