// Runs in every page of the main window before the page's own scripts: marks the page as running
// inside Kithra's host and installs the command bridge that `invoke` goes through.
(function () {
  "use strict";
  if (window.__KITHRA_IPC__) return;
  const config = __KITHRA_CONFIG__;
  const OCTETS = "application/octet-stream";

  Object.defineProperty(window, "__KITHRA_HOST__", { value: true, writable: false, configurable: false });
  Object.defineProperty(window, "__KITHRA_FLAT_PAINT__", {
    value: config.flatPaint === true,
    writable: false,
    configurable: false,
  });

  const callbacks = new Map();
  function transformCallback(fn, once) {
    const ids = new Uint32Array(1);
    let id;
    do {
      crypto.getRandomValues(ids);
      id = ids[0];
    } while (callbacks.has(id));
    callbacks.set(id, (value) => {
      if (once) callbacks.delete(id);
      if (fn) fn(value);
    });
    return id;
  }
  function unregisterCallback(id) {
    callbacks.delete(id);
  }
  function runCallback(id, value) {
    const cb = callbacks.get(id);
    if (cb) cb(value);
    else console.warn("[kithra] answer for an unknown callback", id);
  }

  // Maps become objects and byte buffers arrays of numbers, as the host reads them.
  function replacer(_key, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (ArrayBuffer.isView(value)) return Array.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
    return value;
  }
  function encode(args) {
    if (args instanceof ArrayBuffer) return { type: OCTETS, body: args };
    if (ArrayBuffer.isView(args))
      return { type: OCTETS, body: new Uint8Array(args.buffer, args.byteOffset, args.byteLength) };
    if (Array.isArray(args)) return { type: OCTETS, body: new Uint8Array(args) };
    return { type: "application/json", body: JSON.stringify(args === undefined ? {} : args, replacer) };
  }

  // Query rows may come as tables, one per statement: the column names once, then each row's
  // values in that order. Each row becomes the object that JSON would have given.
  function rowsOf(tables) {
    const rows = [];
    for (const { columns, rows: values } of tables) {
      const n = columns.length;
      // An ordinary assignment to "__proto__" would set the prototype instead of making a key.
      const plain = !columns.includes("__proto__");
      for (const v of values) {
        const row = {};
        for (let i = 0; i < n; i++) {
          if (plain) row[columns[i]] = v[i];
          else
            Object.defineProperty(row, columns[i], {
              value: v[i],
              writable: true,
              enumerable: true,
              configurable: true,
            });
        }
        rows.push(row);
      }
    }
    return rows;
  }

  // Large answers come gzip-compressed when the page can inflate them.
  const canInflate = typeof DecompressionStream === "function";
  async function deliver(message, res) {
    const type = res.headers.get("Content-Type") || "";
    let value;
    if (res.headers.get("Kithra-Encoding") === "gzip") {
      value = await new Response(res.body.pipeThrough(new DecompressionStream("gzip"))).json();
    } else if (type.startsWith("application/json")) value = await res.json();
    else if (type.startsWith(OCTETS)) value = await res.arrayBuffer();
    else value = await res.text();
    if (res.headers.get("Kithra-Rows") === "tables") value = rowsOf(value);
    const ok = res.headers.get("Kithra-Invoke-Status") === "ok";
    runCallback(ok ? message.callback : message.error, value);
  }

  function sendOverChannel(message) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    const handler = config.channel && handlers && handlers[config.channel];
    if (!handler) {
      runCallback(message.error, "the command channel is not available");
      return;
    }
    const text = JSON.stringify(
      {
        cmd: message.cmd,
        callback: message.callback,
        error: message.error,
        payload: message.payload === undefined ? {} : message.payload,
        options: Object.assign({}, message.options, { customProtocolIpcBlocked: true }),
        invokeKey: config.invokeKey,
      },
      replacer,
    );
    handler.postMessage(text).then(
      (reply) => {
        const answer = JSON.parse(reply);
        runCallback(answer.ok ? message.callback : message.error, answer.value);
      },
      (e) => runCallback(message.error, String((e && e.message) || e)),
    );
  }

  let useChannel = false;
  async function postMessage(message) {
    if (!useChannel) {
      let res;
      try {
        const { type, body } = encode(message.payload);
        res = await fetch(config.ipcBase + encodeURIComponent(message.cmd), {
          method: "POST",
          body,
          headers: {
            "Content-Type": type,
            "Kithra-Callback": String(message.callback),
            "Kithra-Error": String(message.error),
            "Kithra-Invoke-Key": config.invokeKey,
            ...(canInflate ? { "Kithra-Accept-Encoding": "gzip" } : {}),
            "Kithra-Accept-Rows": "tables",
          },
        });
      } catch (e) {
        if (!config.channel) {
          runCallback(message.error, String((e && e.message) || e));
          return;
        }
        console.warn("[kithra] command request failed, switching to the message channel", e);
        useChannel = true;
      }
      if (res) {
        try {
          await deliver(message, res);
        } catch (e) {
          runCallback(message.error, String((e && e.message) || e));
        }
        return;
      }
    }
    sendOverChannel(message);
  }

  function invoke(cmd, args, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((value) => {
        unregisterCallback(error);
        resolve(value);
      }, true);
      const error = transformCallback((value) => {
        unregisterCallback(callback);
        reject(value);
      }, true);
      postMessage({ cmd, callback, error, payload: args === undefined ? {} : args, options: options || {} });
    });
  }

  const ipc = Object.freeze({
    invoke,
    postMessage,
    transformCallback,
    unregisterCallback,
    runCallback,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: config.windowLabel }),
      currentWebview: Object.freeze({ windowLabel: config.windowLabel, label: config.webviewLabel }),
    }),
  });
  Object.defineProperty(window, "__KITHRA_IPC__", { value: ipc, writable: false, configurable: false });

  // Elements marked as drag regions move the window; a double click on one maximizes or restores
  // it, as on a title bar.
  document.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || e.detail > 2) return;
    const target = e.target instanceof Element ? e.target.closest("[data-kithra-drag-region]") : null;
    if (!target) return;
    e.preventDefault();
    const cmd = e.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(cmd).catch(() => {});
  });
})();
