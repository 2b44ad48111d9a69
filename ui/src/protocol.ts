// The protocol client: requests {id, m, p} to the core, answers {id, r} or
// {id, e} back, events {ev, p}. Views call `request` and `on`; they never
// build messages themselves.

export interface Hello {
  name: string;
  version: string;
}

type Pending = { resolve: (r: unknown) => void; reject: (e: unknown) => void };

// One duplex channel of texts to the core: the WebSocket of `velisk serve`, or
// the window's script message bridge on the desktop.
interface Transport {
  send(text: string): void;
  onMessage(receive: (text: string) => void): void;
  onClose(closed: () => void): void;
}

// The bridge the desktop window offers the page: texts go out through the
// "velisk" message handler; the host hands answers and events to
// `window.__veliskReceive`.
interface DesktopBridge {
  postMessage(text: string): void;
}
declare global {
  interface Window {
    webkit?: { messageHandlers?: { velisk?: DesktopBridge } };
    __veliskReceive?: (text: string) => void;
  }
}

function desktopBridge(): DesktopBridge | undefined {
  return window.webkit?.messageHandlers?.velisk;
}

function desktopTransport(bridge: DesktopBridge): Transport {
  return {
    send: (text) => bridge.postMessage(text),
    onMessage: (receive) => {
      window.__veliskReceive = receive;
    },
    onClose: () => {},
  };
}

function socketTransport(socket: WebSocket): Transport {
  return {
    send: (text) => socket.send(text),
    onMessage: (receive) => socket.addEventListener("message", (e) => receive(String(e.data))),
    onClose: (closed) => socket.addEventListener("close", closed),
  };
}

export class CoreClient {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Map<string, Array<(p: unknown) => void>>();

  private closed = false;

  // `desktop`: the page runs in the desktop window (native dialogs exist).
  private constructor(
    private readonly transport: Transport,
    readonly desktop = false,
  ) {
    transport.onMessage((text) => this.receive(text));
    transport.onClose(() => {
      this.closed = true;
      this.failAll("connection closed");
    });
  }

  // Opens the channel to the core: the desktop window's bridge when the page
  // runs in it, else the WebSocket of `velisk serve` at /ws on the page's own
  // origin, with the page's token (the cookie carries it when the address does not).
  static connect(location: Location): Promise<CoreClient> {
    const bridge = desktopBridge();
    if (bridge) return Promise.resolve(new CoreClient(desktopTransport(bridge), true));
    const token = new URLSearchParams(location.search).get("token");
    const scheme = location.protocol === "https:" ? "wss:" : "ws:";
    const query = token ? `?token=${encodeURIComponent(token)}` : "";
    const socket = new WebSocket(`${scheme}//${location.host}/ws${query}`);
    return new Promise((resolve, reject) => {
      socket.addEventListener("open", () => resolve(new CoreClient(socketTransport(socket))), {
        once: true,
      });
      socket.addEventListener("error", () => reject(new Error("cannot reach the core")), {
        once: true,
      });
    });
  }

  // The answer's result; rejects with the error answer, or once the channel closed.
  request<T>(method: string, params: unknown = {}): Promise<T> {
    if (this.closed) return Promise.reject("connection closed");
    const id = this.nextId++;
    this.transport.send(JSON.stringify({ id, m: method, p: params }));
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (r: unknown) => void, reject });
    });
  }

  on(event: string, listener: (p: unknown) => void): void {
    const list = this.listeners.get(event) ?? [];
    list.push(listener);
    this.listeners.set(event, list);
  }

  private receive(text: string): void {
    const message = JSON.parse(text);
    if (typeof message.ev === "string") {
      for (const listener of this.listeners.get(message.ev) ?? []) listener(message.p);
      return;
    }
    const pending = this.pending.get(message.id);
    if (!pending) return;
    this.pending.delete(message.id);
    if ("e" in message) pending.reject(message.e);
    else pending.resolve(message.r);
  }

  private failAll(reason: string): void {
    for (const pending of this.pending.values()) pending.reject(reason);
    this.pending.clear();
  }
}
