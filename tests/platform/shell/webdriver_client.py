"""A small WebDriver client (standard library only) for WebKitWebDriver and the corvanite binary."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverError(Exception):
    pass


class Session:
    """One WebKitWebDriver process driving one corvanite process."""

    def __init__(self, binary, args=(), env=None, timeout=30):
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", "--port=%d" % self.port],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while True:
            try:
                self._request("GET", "/status")
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline:
                    raise
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": binary, "args": ["--automation", *args]}}}}
        self.id = self._request("POST", "/session", caps, timeout=timeout)["sessionId"]
        self.url = "/session/" + self.id

    def _request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                payload = json.loads(r.read() or b"{}")
        except urllib.error.HTTPError as e:
            payload = json.loads(e.read() or b"{}")
            raise WebDriverError(json.dumps(payload.get("value", payload)))
        return payload.get("value", payload)

    def execute(self, script, *args):
        return self._request("POST", self.url + "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=60):
        """`script` gets its arguments and then the callback as its last argument."""
        return self._request("POST", self.url + "/execute/async", {"script": script, "args": list(args)},
                             timeout=timeout)

    def navigate(self, url):
        return self._request("POST", self.url + "/url", {"url": url})

    def title(self):
        return self._request("GET", self.url + "/title")

    def current_url(self):
        return self._request("GET", self.url + "/url")

    def wait_for(self, script, timeout=20):
        deadline = time.time() + timeout
        while True:
            value = self.execute(script)
            if value:
                return value
            if time.time() > deadline:
                raise AssertionError("timed out waiting for: " + script)
            time.sleep(0.1)

    def close(self):
        try:
            self._request("DELETE", self.url, timeout=10)
        except Exception:
            pass
        self.driver.terminate()
        try:
            self.driver.wait(5)
        except subprocess.TimeoutExpired:
            self.driver.kill()
