// Every test's requests stay on this machine: fetch to anything but the loopback address fails the
// way an unreachable service does, so screens built with the production settings stay offline.
const realFetch = globalThis.fetch;

function urlOf(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
  const url = new URL(urlOf(input), 'http://127.0.0.1');
  if (url.hostname !== '127.0.0.1') {
    return Promise.reject(new TypeError(`tests reach only 127.0.0.1, not ${url.host}`));
  }
  return realFetch(input, init);
};
