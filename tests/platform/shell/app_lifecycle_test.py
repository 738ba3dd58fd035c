"""The real binary's life under Xvfb: a second launch hands over and exits with code 0 while the
first instance stays shown and answering; closing the window ends the program, also during a search;
restart starts it again in place."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from shell_fixture import PrivateDesktop  # noqa: E402
from webdriver_client import Session  # noqa: E402
from x11_close import close_windows_titled  # noqa: E402

BINARY = None
CALL = ("var done = arguments[arguments.length - 1];"
        "window.__CORVANITE__.invoke(arguments[0], arguments[1]).then("
        "function (v) { done({ok: v}); }, function (e) { done({err: e}); });")


class AppLifecycle(unittest.TestCase):
    def test_second_launch_hands_over_and_exits_zero(self):
        desktop = PrivateDesktop()
        first = Session(BINARY, env=desktop.env())
        try:
            first.wait_for("return document.readyState === 'complete' && !!window.__CORVANITE__")
            socket_path = os.path.join(desktop.runtime, "com.corvanite.address-generator-si.sock")
            self.assertTrue(os.path.exists(socket_path))
            started = time.time()
            second = subprocess.run([BINARY, "--from-second", "launch"], env=desktop.env(), cwd=desktop.root,
                                    capture_output=True, timeout=30)
            self.assertEqual(second.returncode, 0, second.stderr.decode(errors="replace"))
            self.assertLess(time.time() - started, 10)
            self.assertEqual(first.execute_async(CALL, "plugin:window|is_visible", {"label": "main"}), {"ok": True})
            self.assertEqual(first.title(), "Corvanite Address Generator")
        finally:
            first.close()
            desktop.remove()

    def test_launch_without_a_running_instance_runs_on(self):
        desktop = PrivateDesktop()
        app = subprocess.Popen([BINARY], env=desktop.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 20
            while "cpu brand initialized" not in desktop.log_text():
                self.assertIsNone(app.poll(), "the only instance ended by itself")
                self.assertLess(time.time(), deadline, "the window never set up")
                time.sleep(0.1)
        finally:
            app.terminate()
            app.wait(10)
            desktop.remove()


    def test_restart_starts_the_program_again_as_the_first_instance(self):
        desktop = PrivateDesktop()
        session = Session(BINARY, env=desktop.env())
        try:
            session.wait_for("return document.readyState === 'complete' && !!window.__CORVANITE__")
            before = processes_of(desktop)
            try:
                session.execute_async(CALL, "plugin:process|restart", {}, timeout=10)
            except Exception:
                pass  # the page may go away before its answer is read
            deadline = time.time() + 30
            while desktop.log_text().count("cpu brand initialized") < 2:
                self.assertLess(time.time(), deadline, desktop.log_text())
                time.sleep(0.1)
            self.assertEqual(processes_of(desktop), before, "restarted in place")
            second = subprocess.run([BINARY], env=desktop.env(), capture_output=True, timeout=30)
            self.assertEqual(second.returncode, 0, "the restarted program is the first instance")
        finally:
            session.close()
            for pid in processes_of(desktop):
                os.kill(pid, signal.SIGTERM)
            desktop.remove()

    def test_closing_the_window_ends_the_program_with_code_0(self):
        desktop = PrivateDesktop()
        app = subprocess.Popen([BINARY], env=desktop.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.time() + 20
            while "bootstrap complete" not in desktop.log_text():
                self.assertIsNone(app.poll())
                self.assertLess(time.time(), deadline, desktop.log_text())
                time.sleep(0.1)
            self.assertGreaterEqual(close_windows_titled("Corvanite"), 1)
            self.assertEqual(app.wait(15), 0, app.stderr.read().decode(errors="replace"))
        finally:
            if app.poll() is None:
                app.kill()
                app.wait()
            app.stderr.close()
            desktop.remove()

    def test_closing_the_window_during_a_search_ends_the_program(self):
        desktop = PrivateDesktop()
        session = Session(BINARY, env=desktop.env())
        try:
            session.wait_for("return document.readyState === 'complete' && !!window.__CORVANITE__")
            deadline = time.time() + 20
            while "bootstrap complete" not in desktop.log_text():
                self.assertLess(time.time(), deadline, desktop.log_text())
                time.sleep(0.1)
            config = {"pattern": "ZZZZZZZZZZ", "patternMode": "PREFIX", "caseSensitive": True, "threads": 2,
                      "emitIntervalMs": 50}
            self.assertEqual(session.execute_async(CALL, "start_mining", {"config": config}), {"ok": None})
            running = session.execute_async(CALL, "mining_stats", {})["ok"]
            self.assertTrue(running["running"])
            self.assertEqual(len(processes_of(desktop)), 1)
            self.assertGreaterEqual(close_windows_titled("Corvanite"), 1)  # not through the driver
            deadline = time.time() + 15
            while processes_of(desktop):
                self.assertLess(time.time(), deadline, "the program outlived its window")
                time.sleep(0.1)
        finally:
            session.close()
            for pid in processes_of(desktop):
                os.kill(pid, signal.SIGTERM)
            desktop.remove()

    def test_without_a_display_it_stops_with_its_failure_message(self):
        desktop = PrivateDesktop()
        env = desktop.env()
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        try:
            run = subprocess.run([BINARY], env=env, capture_output=True, timeout=30)
            self.assertEqual(run.returncode, 101)
            self.assertIn(b"failed to run Corvanite Address Generator: cannot open the display", run.stderr)
        finally:
            desktop.remove()


def processes_of(desktop):
    """The corvanite processes started with this desktop's private runtime folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmd = f.read().split(b"\0")[0]
        except OSError:
            continue
        if ("XDG_RUNTIME_DIR=" + desktop.runtime).encode() in env and cmd == BINARY.encode():
            found.append(int(pid))
    return sorted(found)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
