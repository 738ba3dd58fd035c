#!/usr/bin/env bash
# Makes Debian's source packages reachable for `apt-get source`: adds deb-src entries for the Debian
# archive this machine already installs from, in a sources file of our own. Safe to run again.
set -euo pipefail
list=/etc/apt/sources.list.d/corvanite-deb-src.sources
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Entries for this release (suite "bookworm", "bookworm-updates", ...) only; third-party repositories
# such as nodesource name other suites and are left alone.
wanted=$(python3 - "$codename" <<'PY'
import glob, sys
codename = sys.argv[1]
def ours(suite):
    return suite == codename or suite.startswith(codename + "-")
out, have_src = [], False
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if path.endswith("/corvanite-deb-src.sources"):
        continue
    for stanza in open(path).read().split("\n\n"):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line or line[:1].isspace():
                continue
            k, v = line.split(":", 1)
            fields[k.strip().lower()] = v.strip()
        if fields.get("enabled", "yes").lower() == "no":
            continue
        suites = [s for s in fields.get("suites", "").split() if ours(s)]
        if not suites:
            continue
        types = fields.get("types", "").split()
        if "deb-src" in types:
            have_src = True
        if "deb" not in types:
            continue
        entry = ["Types: deb-src", "URIs: " + fields["uris"], "Suites: " + " ".join(suites),
                 "Components: " + fields.get("components", "main")]
        if "signed-by" in fields:
            entry.append("Signed-By: " + fields["signed-by"])
        out.append("\n".join(entry))
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except FileNotFoundError:
        continue
    for line in lines:
        words = line.split("#", 1)[0].split()
        if len(words) < 3:
            continue
        opts = []
        if words[1].startswith("["):
            while not words[1].endswith("]"):
                opts.append(words.pop(1))
            opts.append(words.pop(1))
        kind, uri, suite, comps = words[0], words[1], words[2], words[3:]
        if not ours(suite):
            continue
        if kind == "deb-src":
            have_src = True
        elif kind == "deb":
            out.append("\n".join(["Types: deb-src", "URIs: " + uri, "Suites: " + suite,
                                  "Components: " + (" ".join(comps) or "main")]))
if not have_src:
    print("\n\n".join(out))
PY
)

if [ -z "$wanted" ]; then
  exit 0
fi
# Same entries and the index already fetched: nothing to do.
if [ -f "$list" ] && [ "$(cat "$list")" = "$wanted" ] && [ -n "$(apt-cache showsrc libsodium 2>/dev/null)" ]; then
  exit 0
fi
echo "deb-src: writing $list"
printf '%s\n' "$wanted" | "${sudo_cmd[@]}" tee "$list" >/dev/null
"${sudo_cmd[@]}" apt-get update -qq
