// Above a single scene: its tags ("#" + tag) and, after "cited by", the
// scenes that link to it (choosing one selects it). Hidden when there is
// neither. The links come from the core's markup rules.
import { nodeId } from "../ids";
import { displayTitle, type Project } from "../logic/tree";
import type { Shell } from "../state/shell";
import { sceneLinks } from "./rules";

export class LinksBar {
  readonly element: HTMLElement;
  private shown = "";

  constructor(
    private readonly shell: Shell,
    private readonly doc: string,
  ) {
    this.element = document.createElement("nav");
    this.element.className = "links-bar";
    this.element.hidden = true;
  }

  update(project: Project): void {
    const links = sceneLinks(project, this.doc);
    const citing = links.citedBy.filter((id) => project.nodes[id]);
    const key = JSON.stringify([links.tags, citing.map((id) => [id, displayTitle(project.nodes[id])])]);
    if (key === this.shown) return;
    this.shown = key;
    this.element.hidden = links.tags.length === 0 && citing.length === 0;
    // Choosing a tag filters the binder to the docs that carry it.
    const tags = links.tags.map((tag) => {
      const chip = document.createElement("button");
      chip.type = "button";
      chip.className = "quiet tag";
      chip.textContent = `#${tag}`;
      chip.addEventListener("click", () => void this.shell.binder.setFilter({ kind: "tag", tag }));
      return chip;
    });
    const cited = citing.length === 0 ? [] : [this.label(), ...citing.map((id) => this.citation(project, id))];
    this.element.replaceChildren(...tags, ...cited);
  }

  private label(): HTMLElement {
    const label = document.createElement("span");
    label.className = "cited-by";
    label.textContent = this.shell.t("lbl_cited_by");
    return label;
  }

  private citation(project: Project, id: string): HTMLElement {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "quiet citation";
    button.textContent = displayTitle(project.nodes[id]) || this.shell.t("untitled");
    button.addEventListener("click", () => this.shell.select(nodeId(id)));
    return button;
  }
}
