"""A private desktop for one run of the corvanite binary: data, runtime, cache and configuration
folders of its own, and a desktop handler for web addresses that only records what it was given."""

import os
import shutil
import stat
import tempfile


class PrivateDesktop:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="corvanite-shell-")
        self.data = os.path.join(self.root, "data")
        self.runtime = os.path.join(self.root, "runtime")
        self.config = os.path.join(self.root, "config")
        self.cache = os.path.join(self.root, "cache")
        self.opened = os.path.join(self.root, "opened-urls.txt")
        for d in (self.data, self.runtime, self.config, self.cache, os.path.join(self.data, "applications")):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        recorder = os.path.join(self.root, "record-url.sh")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(recorder, stat.S_IRWXU)
        with open(os.path.join(self.data, "applications", "record-url.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Record URL\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % recorder)
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=record-url.desktop\n"
                    "x-scheme-handler/http=record-url.desktop\n")

    @property
    def app_data(self):
        return os.path.join(self.data, "com.corvanite.address-generator")

    @property
    def startup_log(self):
        return os.path.join(self.app_data, "startup.log")

    def env(self):
        env = dict(os.environ)
        env.update({
            "HOME": self.root,
            "XDG_DATA_HOME": self.data,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": self.cache,
            "BROWSER": "",
            "GTK_A11Y": "none",
            "NO_AT_BRIDGE": "1",
        })
        env.pop("XDG_CURRENT_DESKTOP", None)
        env.pop("DESKTOP_SESSION", None)
        return env

    def log_text(self):
        try:
            with open(self.startup_log, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)
