// The first page: connects to the core and shows who answered.
import { CoreClient, Hello } from "./protocol";

const status = document.getElementById("status")!;

function show(text: string, state: string): void {
  status.textContent = text;
  status.dataset.state = state;
}

CoreClient.connect(window.location)
  .then((core) => core.request<Hello>("app.hello"))
  .then((hello) => show(`${hello.name} ${hello.version}`, "ready"))
  .catch((error) => show(`The core did not answer: ${String(error)}`, "failed"));
