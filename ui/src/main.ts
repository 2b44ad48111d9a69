// The first page: connects to the core, shows who answered, then the open
// box's manuscript as the binder will list it.
import { CoreClient, Hello } from "./protocol";

interface ViewNode {
  id: string;
  kind: "folder" | "doc";
  title: string;
  children?: string[];
}
interface ProjectView {
  rootId: string;
  nodes: Record<string, ViewNode>;
}
interface Full {
  project: ProjectView;
  save: { state: string };
}

const status = document.getElementById("status")!;
const binder = document.getElementById("binder")!;

function show(text: string, state: string): void {
  status.textContent = text;
  status.dataset.state = state;
}

// The tree under `id` as nested lists; titles are the writer's own text.
function tree(project: ProjectView, id: string): HTMLUListElement {
  const list = document.createElement("ul");
  for (const childId of project.nodes[id]?.children ?? []) {
    const node = project.nodes[childId];
    if (!node) continue;
    const item = document.createElement("li");
    item.dataset.kind = node.kind;
    item.dataset.id = node.id;
    item.textContent = node.title;
    if (node.kind === "folder") item.append(tree(project, node.id));
    list.append(item);
  }
  return list;
}

async function start(): Promise<void> {
  const core = await CoreClient.connect(window.location);
  const hello = await core.request<Hello>("app.hello");
  const full = await core.request<Full>("project.full");
  binder.replaceChildren(tree(full.project, full.project.rootId));
  binder.dataset.save = full.save.state;
  show(`${hello.name} ${hello.version}`, "ready");
}

start().catch((error) => show(`The core did not answer: ${JSON.stringify(error)}`, "failed"));
