#!/usr/bin/env python3
"""The native commands through the headless host, as the interface uses them."""
import argparse
import json
import os
import queue
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None
BUNDLE = "com.corvanite.address-generator"


class Host:
    """One command-host process with its own app data directory.

    A Windows host (under --runner) finds its roaming folder through the system, not the environment:
    --app-data names that folder, and each case starts with the application's folder in it removed.
    """

    def __init__(self, data_home=None):
        if data_home is None and ARGS.app_data:
            data_home = ARGS.app_data
            shutil.rmtree(os.path.join(data_home, BUNDLE), ignore_errors=True)
        self.data_home = data_home or tempfile.mkdtemp(prefix="corvanite-host-")
        env = dict(os.environ, XDG_DATA_HOME=self.data_home)
        self.proc = subprocess.Popen(shlex.split(ARGS.runner) + [ARGS.host], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.events = []
        self.stderr = []
        self.next_id = 0
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read_err, daemon=True).start()

    @staticmethod
    def _read(stream, sink):
        for line in stream:
            sink.put(line)
        sink.put(None)

    def _read_err(self):
        for line in self.proc.stderr:
            self.stderr.append(line.rstrip("\n"))

    @property
    def app_dir(self):
        return os.path.join(self.data_home, BUNDLE)

    def _next(self, timeout):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise EOFError("host ended")
        return json.loads(line)

    def send(self, cmd, args=None, raw_args=None):
        """Writes one request without waiting for its answer; returns its id."""
        self.next_id += 1
        request = {"id": self.next_id, "cmd": cmd}
        if raw_args is not None:
            request["args"] = raw_args
        elif args is not None:
            request["args"] = args
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        return self.next_id

    def call(self, cmd, args=None, raw_args=None, timeout=120):
        self.send(cmd, args, raw_args)
        while True:
            message = self._next(timeout)
            if "event" in message:
                self.events.append(message)
                continue
            assert message["id"] == self.next_id, message
            return message

    def ok(self, cmd, args=None, **kw):
        reply = self.call(cmd, args, **kw)
        if "err" in reply:
            raise AssertionError(f"{cmd} failed: {reply['err']}")
        return reply["ok"]

    def err(self, cmd, args=None, **kw):
        reply = self.call(cmd, args, **kw)
        if "ok" in reply:
            raise AssertionError(f"{cmd} answered {reply['ok']!r}, expected an error")
        return reply["err"]

    def wait_event(self, predicate, timeout=120):
        deadline = time.time() + timeout
        for event in self.events:
            if predicate(event):
                return event
        while time.time() < deadline:
            try:
                message = self._next(max(0.05, deadline - time.time()))
            except queue.Empty:
                break
            if "event" in message:
                self.events.append(message)
                if predicate(message):
                    return message
        raise AssertionError("event did not come")

    def close(self):
        self.proc.stdin.close()
        code = self.proc.wait(timeout=60)
        while True:  # collect what the host said while winding down
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                break
            if line is None:
                break
            self.events.append(json.loads(line))
        self.proc.stdout.close()
        self.proc.stderr.close()
        return code


def words():
    with open(ARGS.words) as f:
        return f.read().split()


def config(pattern="A", mode="SUFFIX", **extra):
    return dict({"pattern": pattern, "patternMode": mode, "caseSensitive": True}, **extra)


def rederive(mnemonics):
    out = subprocess.run([ARGS.derive], input="".join(" ".join(m) + "\n" for m in mnemonics),
                         capture_output=True, text=True, check=True).stdout.split("\n")
    return [line.split(" ", 1)[1] if line.startswith("pass ") else line for line in out[:len(mnemonics)]]


class HostCase(unittest.TestCase):
    def setUp(self):
        self.host = Host()

    def tearDown(self):
        if self.host.proc.poll() is None:
            self.assertEqual(self.host.close(), 0)
        shutil.rmtree(self.host.app_dir if ARGS.app_data else self.host.data_home, ignore_errors=True)

    def stats(self):
        return self.host.ok("mining_stats")


class WordListCommand(HostCase):
    def test_lists_and_their_answers(self):
        good = words()
        h = self.host
        self.assertEqual(h.ok("init_words", {"words": good}), 2048)
        cases = [
            (good[:2047], "TON mnemonic wordlist must contain 2048 words"),
            (good[:2046] + ["Bad"], "TON mnemonic wordlist must contain 2048 words"),
            (good[:2047] + ["Abandon"], "TON mnemonic wordlist contains invalid words"),
            (good[:2047] + [""], "TON mnemonic wordlist contains invalid words"),
            (good[:2047] + ["caf\u00e9"], "TON mnemonic wordlist contains invalid words"),
            (good[:2047] + ["abc1"], "TON mnemonic wordlist contains invalid words"),
        ]
        for bad, message in cases:
            self.assertEqual(h.err("init_words", {"words": bad}), message)
        self.assertEqual(h.ok("init_words", {"words": good[:2047] + ["\u3000 zoo\t"]}), 2048)
        self.assertEqual(h.ok("init_words", {"words": good + ["extra"]}), 2049)

    def test_argument_errors(self):
        h = self.host
        self.assertEqual(h.err("init_words", {}),
                         "invalid args `words` for command `init_words`: command init_words missing required key words")
        self.assertEqual(h.err("init_words", raw_args="bytes"),
                         "invalid args `words` for command `init_words`: command init_words expected a value for "
                         "key words but the IPC call used a bytes payload")
        self.assertTrue(h.err("init_words", {"words": "abandon"}).startswith(
            "invalid args `words` for command `init_words`: invalid type"))
        self.assertTrue(h.err("init_words", {"words": [1]}).startswith(
            "invalid args `words` for command `init_words`: invalid type"))

    def test_a_rejected_list_leaves_the_previous_one(self):
        h = self.host
        h.ok("init_words", {"words": words()})
        h.err("init_words", {"words": ["Zz"] * 2048})
        self.assertIsNone(h.ok("start_mining", {"config": config("*", "MASK", threads=1)}))
        h.wait_event(lambda e: e["event"] == "miner://found")


class Search(HostCase):
    def test_one_character_targets_are_found_and_rederive(self):
        h = self.host
        h.ok("init_words", {"words": words()})
        targets = [{"id": "a", "pattern": "A", "patternMode": "SUFFIX", "caseSensitive": True},
                   {"id": "b", "pattern": "b", "patternMode": "SUFFIX", "caseSensitive": True},
                   {"id": "c", "pattern": "(7|8)", "patternMode": "CONTAINS", "caseSensitive": False}]
        self.assertIsNone(h.ok("start_mining", {"config": config(targets=targets, threads=4, emitIntervalMs=100)}))
        final = h.wait_event(lambda e: e["event"] == "miner://stats" and not e["payload"]["running"]
                             and e["payload"]["fullAttempts"] == e["payload"]["basicAttempts"], timeout=300)
        found = [e["payload"] for e in h.events if e["event"] == "miner://found"]
        self.assertEqual(sorted(f["targetId"] for f in found), ["a", "b", "c"])
        self.assertLess(max(h.events.index(e) for e in h.events if e["event"] == "miner://found"),
                        h.events.index(final))
        self.assertEqual(sorted(f["foundTargets"] for f in found), [1, 2, 3])
        for record in found:
            self.assertEqual(record["totalTargets"], 3)
            self.assertEqual(record["walletId"], 2147483409)
            self.assertEqual(len(record["mnemonic"]), 24)
            self.assertTrue(record["address"].startswith("UQ"))
        self.assertEqual(rederive([f["mnemonic"] for f in found]), [f["address"] for f in found])
        by_id = {f["targetId"]: f["address"] for f in found}
        self.assertTrue(by_id["a"].endswith("A"))
        self.assertTrue(by_id["b"].endswith("b"))
        self.assertTrue("7" in by_id["c"][2:] or "8" in by_id["c"][2:])
        listed = h.ok("found_addresses")
        self.assertEqual([f["address"] for f in listed], [f["address"] for f in found])
        stats = self.stats()
        self.assertFalse(stats["running"])
        self.assertIsNone(stats["cpuUsage"])
        self.assertEqual(stats["elapsedMs"], final["payload"]["elapsedMs"])
        # A completed search needs no stop before the next one, and the next one clears the list.
        self.assertIsNone(h.ok("start_mining", {"config": config("*", "MASK", threads=1)}))
        self.assertLessEqual(len(h.ok("found_addresses")), 1)

    def test_refusals_pause_stop_and_keep_awake_order(self):
        h = self.host
        h.ok("init_words", {"words": words()})
        never = config("UQ_", "MASK", threads=2)
        self.assertIsNone(h.ok("start_mining", {"config": never}))
        self.assertEqual(h.err("start_mining", {"config": never}), "A generation session is already running")
        self.assertIsNone(h.ok("pause_mining"))
        self.assertTrue(self.stats()["paused"])
        self.assertEqual(h.err("start_mining", {"config": never}), "A generation session is already running")
        self.assertIsNone(h.ok("resume_mining"))
        self.assertFalse(self.stats()["paused"])
        self.assertEqual(h.ok("set_mining_power", {"percent": 5}), 10)
        self.assertEqual(self.stats()["powerPercent"], 10)
        self.assertEqual(h.ok("set_mining_power", {"percent": 150}), 100)
        self.assertIsNone(h.ok("stop_mining"))
        first = self.stats()
        self.assertFalse(first["running"])
        time.sleep(0.05)
        self.assertIsNone(h.ok("stop_mining"))
        self.assertEqual(self.stats()["elapsedMs"], first["elapsedMs"], "a second stop keeps the frozen time")
        self.assertIsNone(h.ok("start_mining", {"config": never}))
        self.assertIsNone(h.ok("stop_mining"))
        self.assertEqual(h.close(), 0)
        awake = [line.split()[1:] for line in h.stderr if line.startswith("keep-awake ")]
        main = [flags for thread, flags in awake if thread == "main"]
        self.assertEqual(main, ["0x80000000", "0x80000003", "0x80000000", "0x80000000", "0x80000000",
                                "0x80000003", "0x80000000", "0x80000000"])
        self.assertEqual([flags for thread, flags in awake if thread == "corvanite-generator"],
                         ["0x80000000", "0x80000000"])

    def test_settings_defaults_and_clamps(self):
        h = self.host
        h.ok("init_words", {"words": words()})
        n = os.cpu_count()
        default_threads = max(1, n - (2 if n >= 8 else 1 if n >= 3 else 0))
        cases = [
            ({}, (default_threads, 4096, 100)),
            ({"threads": 0, "batchSize": 0, "powerPercent": 0}, (1, 1, 10)),
            ({"threads": 64, "batchSize": 100000, "powerPercent": 255}, (min(64, n), 32768, 100)),
            ({"threads": 1, "batchSize": 77, "powerPercent": 10}, (1, 77, 10)),
        ]
        for extra, (threads, batch, power) in cases:
            self.assertIsNone(h.ok("start_mining", {"config": config("UQ_", "MASK", **extra)}))
            stats = self.stats()
            self.assertEqual((stats["threads"], stats["batchSize"], stats["powerPercent"]), (threads, batch, power),
                             extra)
            h.ok("stop_mining")

    def test_error_texts(self):
        h = self.host
        self.assertEqual(h.err("start_mining", {"config": config()}), "TON mnemonic wordlist is not initialized")
        self.assertEqual(h.err("benchmark_threads", {"config": config(), "seconds": 1}),
                         "TON mnemonic wordlist is not initialized")
        h.ok("init_words", {"words": words()})
        self.assertEqual(h.err("start_mining", {"config": config(targets=[])}), "Pattern is empty")
        self.assertEqual(h.err("start_mining", {"config": config("a b")}),
                         "Pattern contains a character that cannot appear in a TON address")
        self.assertEqual(h.err("start_mining", {}),
                         "invalid args `config` for command `start_mining`: command start_mining missing required key config")
        self.assertTrue(h.err("start_mining", {"config": {"pattern": "a", "patternMode": "MASK"}}).startswith(
            "invalid args `config` for command `start_mining`: missing field `caseSensitive`"))
        for percent in (300, 50.5, -1, "50"):
            self.assertTrue(h.err("set_mining_power", {"percent": percent}).startswith(
                "invalid args `percent` for command `set_mining_power`: "), percent)
        self.assertEqual(h.err("set_mining_power", {}),
                         "invalid args `percent` for command `set_mining_power`: command set_mining_power missing "
                         "required key percent")
        self.assertEqual(h.err("benchmark_threads", {"config": config()}),
                         "invalid args `seconds` for command `benchmark_threads`: command benchmark_threads missing "
                         "required key seconds")
        self.assertEqual(h.err("benchmark_threads", {"config": config(""), "seconds": 1}), "Pattern is empty")
        self.assertEqual(h.err("Start_mining"), "Command Start_mining not found")
        # A failed start has retired the previous state: no session is reported.
        stats = self.stats()
        self.assertEqual((stats["running"], stats["elapsedMs"], stats["powerPercent"]), (False, 0, 100))
        self.assertEqual(h.ok("found_addresses"), [])
        self.assertEqual(h.ok("set_mining_power", {"percent": 42}), 42)
        for cmd in ("pause_mining", "resume_mining", "stop_mining"):
            self.assertIsNone(h.ok(cmd))


class LogAndVaultFiles(HostCase):
    def log(self):
        path = os.path.join(self.host.app_dir, "startup.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [line.split("] ", 1)[1].rstrip("\n") for line in f]

    def test_startup_log_commands(self):
        h = self.host
        path = h.ok("startup_log_path")
        self.assertEqual(path, os.path.join(h.app_dir, "startup.log"))
        self.assertFalse(os.path.exists(path), "asking for the path creates nothing")
        self.assertIsNone(h.ok("append_startup_log", {"message": "boot: 1"}))
        self.assertIsNone(h.ok("append_startup_log", {"message": ""}))
        self.assertIsNone(h.ok("frontend_ready"))
        self.assertEqual(self.log(), ["frontend: boot: 1", "frontend: ", "frontend_ready"])

    def test_vault_files_with_and_without_files(self):
        h = self.host
        vault = os.path.join(h.app_dir, "corvanite.vault")
        backup = vault + ".backup"
        self.assertIs(h.ok("secure_vault_exists"), False)
        self.assertIs(h.ok("backup_secure_vault"), False)
        self.assertIs(h.ok("restore_secure_vault_backup"), False)
        self.assertEqual(self.log(), [])
        self.assertIsNone(h.ok("clear_secure_vault_backup"))
        self.assertIsNone(h.ok("reset_secure_vault"))
        self.assertEqual(self.log(), ["local vault backup cleared", "local vault reset"])

        with open(vault, "wb") as f:
            f.write(b"PARTI-original")
        self.assertIs(h.ok("secure_vault_exists"), True)
        self.assertIs(h.ok("backup_secure_vault"), True)
        self.assertIs(h.ok("backup_secure_vault"), True)
        with open(backup, "rb") as f:
            self.assertEqual(f.read(), b"PARTI-original")
        with open(vault, "wb") as f:
            f.write(b"PARTI-reencrypted")
        self.assertIs(h.ok("restore_secure_vault_backup"), True)
        with open(vault, "rb") as f:
            self.assertEqual(f.read(), b"PARTI-original")
        self.assertFalse(os.path.exists(backup))
        self.assertEqual(self.log()[-3:], ["local vault backup created", "local vault backup created",
                                           "local vault backup restored"])
        os.rename(vault, backup)  # only the backup: the rename alone moves it into place
        self.assertIs(h.ok("restore_secure_vault_backup"), True)
        self.assertTrue(os.path.exists(vault) and not os.path.exists(backup))
        self.assertIsNone(h.ok("reset_secure_vault"))
        self.assertFalse(os.path.exists(vault))

    def test_directory_in_the_vaults_place(self):
        h = self.host
        vault = os.path.join(h.app_dir, "corvanite.vault")
        os.makedirs(os.path.join(vault, "inside"))
        self.assertIs(h.ok("secure_vault_exists"), True)
        error = h.err("reset_secure_vault")
        self.assertIn("(os error ", error)
        self.assertTrue(os.path.isdir(vault), "the failed delete leaves it")

    def test_unwritable_log_still_does_the_file_work(self):
        h = self.host
        vault = os.path.join(h.app_dir, "corvanite.vault")
        os.makedirs(os.path.join(h.app_dir, "startup.log"))  # the log cannot be opened as a file
        with open(vault, "wb") as f:
            f.write(b"x")
        error = h.err("reset_secure_vault")
        self.assertIn("(os error ", error)
        self.assertFalse(os.path.exists(vault))
        self.assertIn("(os error ", h.err("append_startup_log", {"message": "m"}))
        self.assertIsNone(h.ok("frontend_ready"), "its log failure is ignored")


class VaultThroughTheHost(HostCase):
    """The vault plugin beside the application's commands, on the real file at the real work factor."""
    PASSPHRASE = "host vault passphrase 1"
    CLIENT = "corvanite-desktop"

    def open_vault(self, host, passphrase=PASSPHRASE):
        base = host.ok("plugin:path|resolve_directory", {"directory": 14})
        path = host.ok("plugin:path|join", {"paths": [base, "corvanite.vault"]})
        if ARGS.app_data:  # the host's own spelling of the same file
            self.assertTrue(path.endswith("\\" + BUNDLE + "\\corvanite.vault"), path)
        else:
            self.assertEqual(path, os.path.join(host.app_dir, "corvanite.vault"))
        return path, host.call("plugin:vault|initialize", {"snapshotPath": path, "password": passphrase})

    def record(self, path, value=None):
        args = {"snapshotPath": path, "client": self.CLIENT, "key": "corvanite.seeds"}
        if value is not None:
            args["value"] = list(value)
        return args

    def reopened(self):
        """A second host on the same app data: the record as it reads it after the right passphrase."""
        second = Host(self.host.data_home)
        try:
            path, wrong = self.open_vault(second, self.PASSPHRASE + " ")
            self.assertEqual(wrong, {"id": wrong["id"], "err": "wrong password, or the vault file is damaged"})
            self.assertEqual(second.err("plugin:vault|get_store_record", self.record(path)),
                             f"the vault snapshot {path} is not loaded", "a refused passphrase loads nothing")
            _, right = self.open_vault(second)
            self.assertNotIn("err", right)
            self.assertIsNone(second.ok("plugin:vault|load_client", {"snapshotPath": path, "client": self.CLIENT}))
            value = second.ok("plugin:vault|get_store_record", self.record(path))
        finally:
            self.assertEqual(second.close(), 0)
        self.assertFalse(any(self.PASSPHRASE in line for line in second.stderr))
        return bytes(value) if value is not None else None

    def test_created_saved_and_reopened_by_another_host(self):
        h = self.host
        self.assertIs(h.ok("secure_vault_exists"), False)
        path, opened = self.open_vault(h)
        self.assertNotIn("err", opened)
        self.assertEqual(h.err("plugin:vault|load_client", {"snapshotPath": path, "client": self.CLIENT}),
                         "client not found in the vault snapshot")
        self.assertIsNone(h.ok("plugin:vault|create_client", {"snapshotPath": path, "client": self.CLIENT}))
        self.assertIsNone(h.ok("plugin:vault|save", {"snapshotPath": path}))
        self.assertIs(h.ok("secure_vault_exists"), True)
        self.assertIsNone(h.ok("plugin:vault|save_store_record", self.record(path, b'[{"address":"UQ1"}]')))
        self.assertIsNone(h.ok("plugin:vault|save", {"snapshotPath": path}))
        self.assertEqual(h.close(), 0)
        self.assertFalse(any(self.PASSPHRASE in line for line in h.stderr))
        with open(os.path.join(h.app_dir, "corvanite.vault"), "rb") as f:
            content = f.read()
        self.assertTrue(content.startswith(b"PARTI\x03\x00"))
        self.assertNotIn(b"UQ1", content)
        self.assertEqual(self.reopened(), b'[{"address":"UQ1"}]')

    def test_a_save_still_running_at_end_of_input_is_answered_and_lands(self):
        h = self.host
        path, _ = self.open_vault(h)
        h.ok("plugin:vault|create_client", {"snapshotPath": path, "client": self.CLIENT})
        h.ok("plugin:vault|save_store_record", self.record(path, b"late"))
        # The save's scrypt runs on the vault's worker while the host goes on with the next command
        # and then meets the end of its input.
        save = h.send("plugin:vault|save", {"snapshotPath": path})
        stats = h.send("mining_stats")
        self.assertEqual(h.close(), 0)
        replies = [m for m in h.events if "id" in m]
        self.assertEqual(sorted(m["id"] for m in replies), [save, stats], replies)
        self.assertIn({"id": save, "ok": None}, replies)
        self.assertEqual(self.reopened(), b"late")

    def test_plugin_names_the_host_does_not_carry(self):
        h = self.host
        for cmd in ("plugin:window|maximize", "plugin:updater|check", "plugin:vault|create_vault",
                    "plugin:vault", "plugin:|initialize"):
            self.assertEqual(h.err(cmd, {"snapshotPath": "x"}), f"Command {cmd} not found")
        self.assertEqual(h.err("plugin:vault|get_store_record", {"snapshotPath": "x", "client": "c", "key": "k"}),
                         "the vault snapshot x is not loaded")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--derive", required=True)
    parser.add_argument("--words", required=True)
    parser.add_argument("--runner", default="", help="command line that runs the host, e.g. Wine's loader")
    parser.add_argument("--app-data", default="", help="the host's roaming folder when the environment does not set it")
    ARGS, rest = parser.parse_known_args()
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
