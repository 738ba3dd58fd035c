"""The real binary under Xvfb, driven by WebKitWebDriver: the embedded interface loads in the window,
granted commands answer, everything else is refused before any handler, the content-security policy
holds, events arrive in order, the vault round-trips, outside links respect their scope."""

import functools
import http.server
import os
import socket
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_fixture import PrivateDesktop  # noqa: E402
from webdriver_client import Session  # noqa: E402

BINARY = None
APP_PAGE = "corvanite://localhost/index.html"
CALL = ("var done = arguments[arguments.length - 1];"
        "window.__CORVANITE__.invoke(arguments[0], arguments[1]).then("
        "function (v) { done({ok: v === undefined ? null : v}); },"
        "function (e) { done({err: e, type: typeof e}); });")
# Posts straight to the message handler of `w` (a frame's window) with a key that is not the launch's.
RAW_POST = ("var done = arguments[arguments.length - 1];"
            "function post(w, text) {"
            "  return w.webkit.messageHandlers.corvanite.postMessage(text).then("
            "    function (r) { return String(r); }, function (e) { return 'rejected: ' + e; });"
            "}")


class ForeignPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802
        body = b"<!doctype html><title>foreign</title><p>a page of another origin</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(port):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), ForeignPage)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ShellWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = PrivateDesktop()
        cls.session = Session(BINARY, env=cls.desktop.env())
        cls.wait_for_interface()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        cls.desktop.remove()

    @classmethod
    def wait_for_interface(cls):
        cls.session.wait_for("return document.readyState === 'complete' && !!window.__CORVANITE__")
        deadline = time.time() + 20
        while "frontend_ready" not in cls.desktop.log_text():
            if time.time() > deadline:
                raise AssertionError("the interface never called frontend_ready:\n" + cls.desktop.log_text())
            time.sleep(0.1)

    def call(self, cmd, args=None):
        return self.session.execute_async(CALL, cmd, args or {})

    def back_home(self):
        self.session.navigate(APP_PAGE)
        self.session.wait_for("return document.readyState === 'complete' && !!window.__CORVANITE__")

    def test_window_shows_the_embedded_interface(self):
        self.assertEqual(self.session.title(), "Corvanite Address Generator")
        self.assertEqual(self.session.current_url(), APP_PAGE)
        self.assertIn("setup start", self.desktop.log_text())
        self.assertIn("cpu brand initialized", self.desktop.log_text())

    def test_granted_commands_answer(self):
        self.assertEqual(self.call("plugin:app|version"), {"ok": "0.1.4"})
        self.assertEqual(self.call("startup_log_path"), {"ok": self.desktop.startup_log})
        self.assertEqual(self.call("plugin:path|resolve_directory", {"directory": 14}), {"ok": self.desktop.app_data})
        self.assertEqual(self.call("plugin:path|join", {"paths": [self.desktop.app_data, "corvanite.vault"]}),
                         {"ok": os.path.join(self.desktop.app_data, "corvanite.vault")})
        self.assertEqual(self.call("append_startup_log", {"message": "from the top frame"}), {"ok": None})
        self.assertIn("from the top frame", self.desktop.log_text())
        # The real check: the example update host of the default settings does not resolve.
        answer = self.call("plugin:updater|check", {"timeout": 10000})
        self.assertEqual(answer.get("type"), "string", answer)
        self.assertTrue(answer["err"].startswith("Could not resolve host"), answer)

    def test_commands_outside_the_set_are_refused_with_plain_text(self):
        for cmd, args in [("plugin:process|exit", {"code": 0}), ("plugin:opener|open_path", {"path": "/"}),
                          ("plugin:window|close", {"label": "main"}), ("no_such_command", {})]:
            self.assertEqual(self.call(cmd, args), {"err": "Command %s not allowed by ACL" % cmd, "type": "string"})
        self.assertTrue(self.session.execute("return !!window.__CORVANITE__"), "the window is still there")

    def test_the_script_interface_cannot_be_replaced(self):
        self.assertEqual(self.session.execute(
            "window.__CORVANITE__ = null; try { window.__CORVANITE__.invoke = null; } catch (e) {}"
            "return [typeof window.__CORVANITE__.invoke, Object.isFrozen(window.__CORVANITE__),"
            " JSON.stringify(Object.keys(window.__CORVANITE__))]"),
            ["function", True, '["invoke","listen","Channel","_emit","_deliver"]'])

    def test_a_sub_frame_gets_no_interface_and_cannot_invoke(self):
        result = self.session.execute_async(RAW_POST + """
            var f = document.createElement('iframe');
            f.srcdoc = '<p>child</p>';
            f.onload = function () {
              var w = f.contentWindow;
              var api = typeof w.__CORVANITE__;
              post(w, JSON.stringify({cmd: 'append_startup_log', args: {message: 'from a sub-frame'},
                                      key: 'f'.repeat(64)})).then(function (reply) {
                f.remove();
                done({api: api, reply: reply});
              });
            };
            document.body.appendChild(f);""")
        self.assertEqual(result, {"api": "undefined", "reply": '{"err":"invocation refused"}'})
        self.assertNotIn("from a sub-frame", self.desktop.log_text())

    def test_a_page_of_another_origin_gets_no_interface_and_cannot_invoke(self):
        server = serve(free_port())
        try:
            self.session.navigate("http://127.0.0.1:%d/" % server.server_port)
            result = self.session.execute_async(RAW_POST + """
                post(window, JSON.stringify({cmd: 'append_startup_log', args: {message: 'from a foreign page'},
                                             key: '0'.repeat(64)})).then(function (reply) {
                  done({api: typeof window.__CORVANITE__, reply: reply});
                });""")
        finally:
            server.shutdown()
            server.server_close()
            self.back_home()
        self.assertEqual(result, {"api": "undefined", "reply": '{"err":"invocation refused"}'})
        self.assertNotIn("from a foreign page", self.desktop.log_text())

    def test_the_development_origin_is_a_granted_context(self):
        try:
            server = serve(1420)
        except OSError:
            self.skipTest("port 1420 is in use")
        try:
            self.session.navigate("http://127.0.0.1:1420/")
            self.session.wait_for("return document.readyState === 'complete'")
            self.assertEqual(self.call("plugin:app|version"), {"ok": "0.1.4"})
            self.assertEqual(self.call("plugin:process|exit", {"code": 0})["err"],
                             "Command plugin:process|exit not allowed by ACL")
        finally:
            server.shutdown()
            server.server_close()
            self.back_home()

    def test_inline_scripts_are_blocked_by_the_policy_sent_as_a_header(self):
        result = self.session.execute_async("""
            var done = arguments[0];
            var violations = [];
            document.addEventListener('securitypolicyviolation', function (e) { violations.push(e.effectiveDirective); });
            var s = document.createElement('script');
            s.textContent = 'window.__inlineRan = true;';
            document.head.appendChild(s);
            fetch('/index.html').then(function (r) {
              setTimeout(function () {
                done({ran: window.__inlineRan === true, violations: violations,
                      csp: r.headers.get('Content-Security-Policy'), type: r.headers.get('Content-Type')});
              }, 100);
            });""")
        self.assertFalse(result["ran"])
        self.assertIn("script-src-elem", result["violations"])
        self.assertTrue(result["csp"].startswith("default-src 'self'; connect-src 'self'"), result["csp"])
        self.assertIn("script-src 'self'", result["csp"])
        self.assertEqual(result["type"], "text/html; charset=utf-8")

    def test_events_arrive_in_order_and_stop_after_unlisten(self):
        result = self.session.execute_async("""
            var done = arguments[0], api = window.__CORVANITE__, got = [], n = 300;
            api.listen('test://order', function (p) { got.push(p); }).then(function (unlisten) {
              for (var i = 0; i < n; i++) api.invoke('plugin:event|emit', {event: 'test://order', payload: {i: i}});
              (function wait() {
                if (got.length < n) return setTimeout(wait, 10);
                unlisten();
                api.invoke('plugin:event|emit', {event: 'test://order', payload: {i: -1}}).then(function () {
                  setTimeout(function () { done(got.map(function (p) { return p.i; })); }, 200);
                });
              })();
            });""")
        self.assertEqual(result, list(range(300)))

    def test_search_events_from_native_threads_arrive_in_order(self):
        result = self.session.execute_async("""
            var done = arguments[0], api = window.__CORVANITE__, stats = [], found = [], un = [];
            function finish() { un.forEach(function (u) { u(); }); done({stats: stats, found: found}); }
            Promise.all([
              api.listen('miner://stats', function (p) { stats.push(p); }),
              api.listen('miner://found', function (p) { found.push(p); })
            ]).then(function (u) {
              un = u;
              var config = {pattern: 'A', patternMode: 'CONTAINS', caseSensitive: false, threads: 2,
                            batchSize: 16, powerPercent: 100, emitIntervalMs: 20};
              return api.invoke('start_mining', {config: config});
            }).then(function () {
              (function wait() {
                if (found.length > 0 && stats.length > 0 && !stats[stats.length - 1].running) return finish();
                setTimeout(wait, 20);
              })();
            }, function (e) { done({error: e}); });""", timeout=90)
        self.call("stop_mining")
        self.assertNotIn("error", result)
        self.assertEqual(len(result["found"]), 1)
        self.assertIn("a", result["found"][0]["address"][2:].lower())
        raw = [s["rawAttempts"] for s in result["stats"]]
        self.assertEqual(raw, sorted(raw), "statistics out of order")
        self.assertFalse(result["stats"][-1]["running"])

    def test_window_commands_the_interface_uses(self):
        self.assertEqual(self.call("plugin:window|set_resizable", {"label": "main", "value": False}), {"ok": None})
        self.assertEqual(self.call("plugin:window|is_resizable", {"label": "main"}), {"ok": False})
        self.assertEqual(self.call("plugin:window|maximize", {"label": "main"}), {"ok": None})
        self.assertEqual(self.call("plugin:window|is_fullscreen", {"label": "main"}), {"ok": False})
        self.assertEqual(self.call("plugin:window|set_fullscreen", {"label": "main", "value": True}), {"ok": None})
        self.assertEqual(self.call("plugin:window|is_fullscreen", {"label": "main"}), {"ok": True})
        self.assertEqual(self.call("plugin:window|set_fullscreen", {"label": "main", "value": False}), {"ok": None})
        self.assertEqual(self.call("plugin:window|request_user_attention",
                                   {"label": "main", "value": {"type": "Critical"}}), {"ok": None})
        self.assertEqual(self.call("plugin:window|title", {"label": "main"}), {"ok": "Corvanite"})

    def test_open_url_within_its_scope_only(self):
        refused = "https://example.com/UQx"
        self.assertEqual(self.call("plugin:opener|open_url", {"url": refused}),
                         {"err": "Not allowed to open url " + refused, "type": "string"})
        allowed = "https://tonviewer.com/UQBvW8Z5huBkMJYdnfAEM5JqTNkuWX3diqYENkWsIL0XggGG"
        self.assertEqual(self.call("plugin:opener|open_url", {"url": allowed}), {"ok": None})
        deadline = time.time() + 15
        while allowed not in self.opened_urls() and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn(allowed, self.opened_urls())
        self.assertNotIn(refused, self.opened_urls())

    def test_outside_links_that_open_a_new_window_go_to_the_opener(self):
        allowed = "https://tonviewer.com/UQlinkclick"
        clicked = self.session.execute("""
            var results = [];
            [[arguments[0], '_blank'], ['https://example.com/refused', '_blank']].forEach(function (link) {
              var a = document.createElement('a');
              a.href = link[0];
              a.target = link[1];
              a.textContent = 'x';
              document.body.appendChild(a);
              var e = new MouseEvent('click', {bubbles: true, cancelable: true, button: 0});
              a.dispatchEvent(e);
              results.push(e.defaultPrevented);
              a.remove();
            });
            return results;""", allowed)
        self.assertEqual(clicked, [True, True])
        deadline = time.time() + 15
        while allowed not in self.opened_urls() and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn(allowed, self.opened_urls())
        self.assertNotIn("https://example.com/refused", self.opened_urls())
        self.assertEqual(self.session.current_url(), APP_PAGE)

    def opened_urls(self):
        try:
            with open(self.desktop.opened) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def test_vault_round_trips_records_and_refuses_a_wrong_passphrase(self):
        path = os.path.join(self.desktop.app_data, "corvanite.vault")
        client = "corvanite-desktop"
        word = list("hello vault".encode())
        steps = [
            ("initialize", {"snapshotPath": path, "password": "correct horse battery"}, {"ok": None}),
            ("load_client", {"snapshotPath": path, "client": client},
             {"err": "client not found in the vault snapshot", "type": "string"}),
            ("create_client", {"snapshotPath": path, "client": client}, {"ok": None}),
            ("save_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-seeds",
                                   "value": word}, {"ok": None}),
            ("save_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-token",
                                   "value": [1, 2, 3]}, {"ok": None}),
            ("save", {"snapshotPath": path}, {"ok": None}),
            ("destroy", {"snapshotPath": path}, {"ok": None}),
            ("get_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-seeds"},
             {"err": "the vault snapshot %s is not loaded" % path, "type": "string"}),
            ("initialize", {"snapshotPath": path, "password": "correct horse battery"}, {"ok": None}),
            ("load_client", {"snapshotPath": path, "client": client}, {"ok": None}),
            ("get_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-seeds"},
             {"ok": word}),
            ("remove_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-token"},
             {"ok": [1, 2, 3]}),
            ("get_store_record", {"snapshotPath": path, "client": client, "key": "corvanite-desktop-token"},
             {"ok": None}),
            ("destroy", {"snapshotPath": path}, {"ok": None}),
            ("initialize", {"snapshotPath": path, "password": "correct horse batterY"},
             {"err": "wrong password, or the vault file is damaged", "type": "string"}),
        ]
        for cmd, args, expected in steps:
            self.assertEqual(self.session.execute_async(CALL, "plugin:vault|" + cmd, args, timeout=60), expected, cmd)
        with open(path, "rb") as f:
            self.assertEqual(f.read(7), b"PARTI\x03\x00")


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
