// Qt WebEngine 6.4 opens the Fetch API to no custom scheme, so a web panel's fetch() of its own
// files goes through XMLHttpRequest, which the panel's handler, filter and origin rules already
// answer. Any other address is left to the browser's own fetch.
(() => {
    "use strict";
    const nativeFetch = window.fetch;
    if (typeof nativeFetch !== "function" || location.protocol !== "mg-panel:") return;
    const noBody = new Set([101, 103, 204, 205, 304]);
    const failure = () => new TypeError("Failed to fetch");
    const abortion = (signal) =>
        signal.reason !== undefined ? signal.reason : new DOMException("The user aborted a request.", "AbortError");
    const ownFile = (url) => url.protocol === location.protocol && url.host === location.host;

    function headersOf(xhr) {
        const headers = new Headers();
        for (const line of xhr.getAllResponseHeaders().split(/\r?\n/)) {
            const colon = line.indexOf(":");
            if (colon <= 0) continue;
            try {
                headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
            } catch (e) {
                // A header the Headers class refuses is left out, as fetch would.
            }
        }
        return headers;
    }

    function fetchOwnFile(request) {
        return new Promise((resolve, reject) => {
            const signal = request.signal;
            if (signal.aborted) {
                reject(abortion(signal));
                return;
            }
            const xhr = new XMLHttpRequest();
            const stop = () => xhr.abort();
            const settle = (outcome, value) => {
                signal.removeEventListener("abort", stop);
                outcome(value);
            };
            xhr.open(request.method, request.url, true);
            xhr.responseType = "arraybuffer";
            request.headers.forEach((value, name) => xhr.setRequestHeader(name, value));
            xhr.onload = () => {
                try {
                    const body = noBody.has(xhr.status) || request.method === "HEAD" ? null : xhr.response;
                    const response = new Response(body, { status: xhr.status, statusText: xhr.statusText, headers: headersOf(xhr) });
                    Object.defineProperty(response, "url", { value: xhr.responseURL || request.url });
                    settle(resolve, response);
                } catch (e) {
                    settle(reject, failure());
                }
            };
            xhr.onerror = () => settle(reject, failure());
            xhr.ontimeout = xhr.onerror;
            xhr.onabort = () => settle(reject, abortion(signal));
            signal.addEventListener("abort", stop, { once: true });
            if (request.method === "GET" || request.method === "HEAD") {
                xhr.send();
            } else {
                request.arrayBuffer().then((bytes) => xhr.send(bytes), (e) => settle(reject, e));
            }
        });
    }

    window.fetch = function fetch(input, init) {
        let request;
        try {
            request = new Request(input, init);
        } catch (e) {
            return nativeFetch.apply(window, arguments);
        }
        if (!ownFile(new URL(request.url))) return nativeFetch.apply(window, arguments);
        return fetchOwnFile(request);
    };
})();
