#!/usr/bin/env python3
"""A loopback stand-in of the cloud services the application talks to.

It speaks what the application expects of its peers: the web API (signed JSON envelopes posted
over HTTPS to the API root), the design store's download form, and the push socket (plain TCP,
NUL-ended messages). Accounts, files and indexes are kept in a state folder, so a second run sees
what the first one stored. The libraries are read from it once, when the stand-in starts (or is
reset), and answered from memory; a library that changed is written back by a writer thread
between requests, so a request never waits for a big library's file. A POST to /_standin/flush
returns once every change is written; the stand-in also writes what is left before it ends
(interrupted, terminated, or its standard input or parent gone).

  cloud_standin.py make-certs DIR [--name HOST]   a throwaway CA and a server certificate
  cloud_standin.py serve --state DIR --cert DIR [options]

"serve" listens on free ports of 127.0.0.1 unless told otherwise and reports them as one line
"port=N push_port=M" on standard output and, with --port-file, as JSON in that file (written
when the server is ready). It runs until it is interrupted or its standard input closes (with
--exit-on-stdin-close).

Accounts come from --account EMAIL:PASSWORD or a POST of {"email", "password"} to
/_standin/account. Each account's library is its canonical index plus, per device hash, the index
that device held after its last sync and the index its last merge was answered from, under the
"index_hash" that merge named: a merge sent again with that hash (its reply was lost) is answered
from the same index. A sync that changes the library sends "sync" on the push
socket to the account's other identified devices; a POST of {"email", "additions", "deletions",
"moves"} (index lines) to /_standin/library-change makes such a change "elsewhere" and sends
"sync" to every identified device of the account.

A POST of {"state": DIR} to /_standin/reset makes the running stand-in as it was when started,
over a new state folder: the accounts and faults of its command line only, no push clients, and
every hanging reply let go. A test program starts one stand-in and resets it for each test.

Faults are switched with --fault NAME[@METHOD] or at run time by POSTing
{"fault": NAME, "method": METHOD} (method optional, "fault": "" clears) to /_standin/fault:
  trickle            the reply body comes one byte every 200 ms
  hang               nothing is ever sent back
  close_mid_body     half the reply body, then the connection closes
  html_500           an HTML error page with HTTP status 500
  non_json           a 200 reply that is not JSON
  missing_members    a 200 reply whose "data" is an empty object
  status:NNN         a refusal: "success" false with "status_code" "NNN"
  http:NNN           the normal body under HTTP status NNN
  applied:NNN        the method's change is made, then a refusal with status NNN is answered
                     under HTTP status NNN: a reply lost after the service applied the request
  success_text       "success" written as the text "true"
  short_chunk_status a chunk upload reply naming fewer chunks than the file has
  no_chunk_status    a chunk upload reply without "chunk_status"
  user_id_text       a sign-in reply whose "user_id" is a string
  user_id_big        a sign-in reply whose "user_id" is above the signed 32-bit range
The design store's form answers at /store/download, the image host at /images/.
"""

import argparse
import base64
import contextlib
import hashlib
import http.server
import json
import os
import re
import secrets
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time

CLIENT_ID = "vor_api"
SIGNATURE = re.compile(r"^[0-9a-f]{40}$")
TOKEN = re.compile(r"^[0-9a-f]{32}$")


# ---- certificates ---------------------------------------------------------------------------

def make_certs(folder, name):
    """A CA (ca.pem) and a server key and certificate it signed (server.key, server.pem) whose
    names are `name` (default: localhost and 127.0.0.1)."""
    os.makedirs(folder, exist_ok=True)
    p = lambda f: os.path.join(folder, f)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    subprocess.run(["openssl", "req", "-x509", *ec, "-keyout", p("ca.key"), "-out", p("ca.pem"),
                    "-days", "2", "-subj", "/CN=Throwaway stand-in CA",
                    "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "req", *ec, "-keyout", p("server.key"), "-out", p("server.csr"),
                    "-subj", "/CN=" + (name or "localhost")], check=True, capture_output=True)
    names = "DNS:" + name if name else "DNS:localhost,IP:127.0.0.1"
    with open(p("server.ext"), "w") as ext:
        ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n" % names)
    subprocess.run(["openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"),
                    "-CAkey", p("ca.key"), "-CAcreateserial", "-out", p("server.pem"), "-days", "2",
                    "-extfile", p("server.ext")], check=True, capture_output=True)


# ---- state ----------------------------------------------------------------------------------

def lines_hash(lines):
    """The hash of an index's lines (id -> line), in the order of their ids, as a device hashes them."""
    return hashlib.sha1("\n".join(lines[i] for i in sorted(lines)).encode()).hexdigest()


class State:
    """Accounts, indexes, files and the request log, in the state folder."""

    def __init__(self, folder, secret):
        self.folder = folder
        self.secret = secret
        self.lock = threading.Lock()
        self.faults = {}  # method name or "*" -> fault
        os.makedirs(folder, exist_ok=True)
        self.accounts = self.load("accounts.json", {})
        # The libraries by their file's name, read once. Index lines are never changed in place
        # (a change makes a new dict), so a device's index that is the canonical one is the same
        # dict, and what is made of a dict (its hash: a million lines take a second to sort and
        # hash) is kept beside it, by name, for as long as the dict stands.
        self.libraries = {}
        self.made = {}
        for email in sorted(os.listdir(self.path("libraries")) if os.path.isdir(self.path("libraries")) else []):
            name = os.path.join("libraries", email, "index.json")
            library = self.load(name, None)
            if isinstance(library, dict) and isinstance(library.get("lines"), dict):
                lines = library["lines"]
                baselines = library.setdefault("baselines", {})
                for device, baseline in baselines.items():
                    if baseline == lines:
                        baselines[device] = lines
                for device, bases in library.get("bases", {}).items():
                    for named, base in bases.items():
                        if base == baselines.get(device):
                            bases[named] = baselines[device]
                self.libraries[name] = library
                self.made_of(("hash", name), lines, lines_hash)
        # Libraries changed and not yet written, written by one thread while no request is being
        # answered (the encoder holds the interpreter while it runs), or at once when a flush
        # asks for it.
        self.unwritten = set()
        self.writing = False
        self.requests = 0
        self.flushes = 0
        self.closed = False
        self.written = threading.Condition(self.lock)
        threading.Thread(target=self.write_changed, daemon=True).start()

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def load(self, name, default):
        try:
            with open(self.path(name)) as f:
                return json.load(f)
        except (OSError, ValueError):
            return default

    def save(self, name, value):
        target = self.path(name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=os.path.dirname(target))
        with os.fdopen(fd, "w") as f:
            json.dump(value, f, sort_keys=True)
        os.replace(temporary, target)

    # ---- libraries, held in memory ------------------------------------------------------------

    def library(self, name, new):
        """The library of that file name (made by `new` the first time); the caller holds the lock."""
        library = self.libraries.get(name)
        if library is None:
            library = self.libraries[name] = new()
        return library

    def replace_library(self, name, library):
        self.libraries[name] = library
        self.changed(name)

    def made_of(self, key, lines, make):
        """What `make` makes of these lines, made again only once they are other lines."""
        known = self.made.get(key)
        if known is None or known[0] is not lines:
            known = self.made[key] = (lines, make(lines))
        return known[1]

    def changed(self, name):
        """The library changed: its file is written."""
        self.unwritten.add(name)
        self.written.notify_all()

    @contextlib.contextmanager
    def answering(self):
        """A request being answered: no library is written meanwhile, unless a flush asks."""
        with self.lock:
            self.requests += 1
        try:
            yield
        finally:
            with self.lock:
                self.requests -= 1
                self.written.notify_all()

    def write_changed(self):
        while True:
            with self.lock:
                while not self.unwritten or (self.requests and not self.flushes and not self.closed):
                    if self.closed and not self.unwritten:
                        return
                    self.written.wait()
                name = self.unwritten.pop()
                library = self.libraries[name]
                # Index lines are never changed in place; which index a device holds is.
                copy = {key: (dict(value) if key in ("baselines", "bases") else value)
                        for key, value in library.items()}
                self.writing = True
            try:
                self.save(name, copy)
            except OSError as error:
                # Kept in memory all the same; the next change tries the file again.
                sys.stderr.write("cloud-standin: %s not written: %s\n" % (name, error))
            finally:
                with self.lock:
                    self.writing = False
                    self.written.notify_all()

    def flush(self):
        """Returns once every library changed so far is written."""
        with self.lock:
            self.flushes += 1
            self.written.notify_all()
            try:
                while self.unwritten or self.writing:
                    self.written.wait()
            finally:
                self.flushes -= 1

    def close(self):
        """Writes what is left; the writer then ends (a reset puts another state in its place)."""
        self.flush()
        with self.lock:
            self.closed = True
            self.written.notify_all()

    def add_account(self, email, password):
        with self.lock:
            key = email.lower()
            if key not in self.accounts:
                self.accounts[key] = {"password": password, "user_id": 1000 + len(self.accounts),
                                      "email": email}
            else:
                self.accounts[key]["password"] = password
            self.save("accounts.json", self.accounts)

    def account(self, email, password):
        account = self.accounts.get((email or "").lower())
        if account and password is not None and secrets.compare_digest(account["password"], password):
            return account
        return None

    def fault_for(self, method):
        with self.lock:
            return self.faults.get(method) or self.faults.get("*")

    def set_fault(self, fault, method=None):
        with self.lock:
            key = method or "*"
            if fault:
                self.faults[key] = fault
            else:
                self.faults.pop(key, None)

    def log_request(self, record):
        # Passwords are never written, not even the stand-in's own.
        with self.lock, open(self.path("requests.log"), "a") as log:
            log.write(json.dumps(record, sort_keys=True) + "\n")


# ---- the web API ----------------------------------------------------------------------------

def ordered(pairs):
    return pairs  # keeps the members in their written order


def check_signature(raw, secret):
    """The envelope's signature: put the secret back in place of the first occurrence of the
    40-digit signature and hash the bytes."""
    try:
        envelope = json.loads(raw.decode("utf-8"), object_pairs_hook=ordered)
    except (UnicodeDecodeError, ValueError):
        return None, "not JSON"
    top = dict(envelope) if isinstance(envelope, list) else None
    if not top or [k for k, _ in envelope] != ["authentication", "method"]:
        return None, "the envelope's members are not authentication, method"
    auth = dict(top["authentication"]) if isinstance(top["authentication"], list) else {}
    method = dict(top["method"]) if isinstance(top["method"], list) else {}
    if auth.get("id") != CLIENT_ID:
        return None, "wrong client id"
    signature = auth.get("password")
    if not isinstance(signature, str) or not SIGNATURE.match(signature):
        return None, "no signature"
    restored = raw.replace(signature.encode(), secret.encode(), 1)
    if not secret or hashlib.sha1(restored).hexdigest() != signature:
        return None, "bad signature"
    params = method.get("parameters")
    if not isinstance(params, list) or not params or params[-1][0] != "token" \
            or not isinstance(params[-1][1], str) or not TOKEN.match(params[-1][1]):
        return None, "the token is not the last parameter"
    return (method.get("method_name"), params), None


def plain(value):
    """A value parsed with ordered pairs, back to dicts and lists."""
    if isinstance(value, list) and all(isinstance(p, tuple) and len(p) == 2 for p in value) and value:
        return {k: plain(v) for k, v in value}
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


def library_reply(data, success=True, code="200"):
    data = dict(data)
    data.setdefault("success", success)
    data.setdefault("status_code", code)
    return {"data": data}


class Api:
    def __init__(self, state, options, push=None):
        self.state = state
        self.options = options
        self.push = push

    def answer(self, name, params):
        handler = getattr(self, "m_" + (name or ""), None)
        if not handler:
            return library_reply({"msg": "unknown method"}, False, "404")
        return handler(params)

    def m_authenticate_user(self, p):
        account = self.state.account(p.get("email"), p.get("password"))
        if not account:
            return {"success": False, "status_code": "401", "data": {"login_success": False}}
        return {"success": True, "status_code": "200",
                "data": {"login_success": True, "user_id": account["user_id"],
                         "token": secrets.token_hex(16)}}

    def signed_in(self, p):
        return self.state.account(p.get("email"), p.get("password"))

    # A library is the account's canonical index (id -> index line) and, per device hash, the
    # index that device held after its last sync.
    def library_path(self, account):
        return os.path.join("libraries", account["email"].lower(), "index.json")

    # Every library starts with the fixed folders, written as the application writes them.
    SPECIAL_FOLDERS = [
        "1000000000006||.",
        "1000000000000||CLOUD_ID_FONTS:1000000000000/.",
        "1000000000001||CLOUD_ID_PATTERNS:1000000000001/.",
        "1000000000002||CLOUD_ID_LIBRARY:1000000000002/.",
        "1000000000003||CLOUD_ID_LIBRARY:1000000000002/CLOUD_ID_RECENT_DOWNLOADS:1000000000003/.",
        "1000000000005||CLOUD_ID_RECYCLE_BIN:1000000000005/.",
        "1000000000009||CLOUD_ID_LIBRARY:1000000000002/3D:1000000000009/.",
    ]

    def new_library(self):
        return {"lines": {self.entry_id(line): line for line in self.SPECIAL_FOLDERS}, "baselines": {}}

    def library(self, account):
        """The account's library; the caller holds the state's lock."""
        return self.state.library(self.library_path(account), self.new_library)

    def library_hash(self, account):
        """The hash of the account's canonical lines; the caller holds the state's lock."""
        return self.state.made_of(("hash", self.library_path(account)), self.library(account)["lines"], lines_hash)

    @staticmethod
    def entry_id(line):
        return line.split("|", 1)[0]

    def baseline_hash(self, account, device):
        """The hash of the index a device held after its last sync; the caller holds the lock."""
        library = self.library(account)
        baseline = library["baselines"][device]
        # Mostly the canonical index itself, whose hash the comparison before made.
        if baseline is library["lines"]:
            return self.library_hash(account)
        return self.state.made_of(("hash", self.library_path(account), device), baseline, lines_hash)

    def applied(self, lines, diff):
        """The lines with a diff's lines applied, and whether any changed: a new dict when one
        did, else the same one (lines are never changed in place)."""
        new = None
        for name in ("additions", "moves"):
            for line in diff.get(name) or []:
                if isinstance(line, str) and (lines if new is None else new).get(self.entry_id(line)) != line:
                    new = dict(lines) if new is None else new
                    new[self.entry_id(line)] = line
        for line in diff.get("deletions") or []:
            if isinstance(line, str) and self.entry_id(line) in (lines if new is None else new):
                new = dict(lines) if new is None else new
                del new[self.entry_id(line)]
        return (lines, False) if new is None else (new, True)

    @staticmethod
    def space_used(lines):
        return sum(len(line) for line in lines.values())

    def m_library_compare_index(self, p):
        account = self.signed_in(p)
        if not account:
            return library_reply({"msg": "not signed in"}, False, "401")
        with self.state.lock:
            known = p.get("device_hash", "") in self.library(account)["baselines"]
            same = p.get("index_hash", "") == self.library_hash(account)
        # 0 nothing to do, else 3: changes may lie on both sides (1 and 2 name one side only).
        merge_type = 0 if same and known else 3
        return library_reply({"merge_type": merge_type})

    def m_library_compare_index_and_merge(self, p):
        account = self.signed_in(p)
        if not account:
            return library_reply({"msg": "not signed in"}, False, "401")
        diff = p.get("diff") if isinstance(p.get("diff"), dict) else {}
        device = p.get("device_hash", "")
        # Two devices' merges may arrive at once: each reads, changes and writes the whole
        # library, and one must not write over what the other merged in between.
        with self.state.lock:
            library = self.library(account)
            reply, changed, used = self.merge(library, account, device, p.get("index_hash", ""), diff)
        # The account's other devices learn at once that there is something to fetch.
        if self.push and changed:
            self.push.send_to(account["user_id"], "sync", except_device=device)
        return library_reply({"diff": reply, "total_space_allowed_bytes": 1 << 30,
                              "total_space_used_bytes": used})

    def merge(self, library, account, device, named, diff):
        """Applies a device's changes to the library and saves it; the changes the device lacks,
        whether the library changed, and the space it takes."""
        # What the device holds now: the index it names by "index_hash" (its last synced index;
        # a new device: the fixed folders a new library starts with) with its own changes. A
        # merge sent again after its reply was lost names the index it named the first time, and
        # is answered from that index again: nothing it missed is left out. A device whose last
        # reply arrived names the index that reply made, which may hash like the one it named
        # before (an unchanged library's next start): the same hash is the same lines, and it is
        # answered from its baseline.
        baseline = library["baselines"].get(device)
        base = (library.setdefault("bases", {}).get(device) or {}).get(named)
        if base is not None and baseline is not None and self.baseline_hash(account, device) == named:
            base = baseline
        if base is None:
            base = baseline or self.new_library()["lines"]
        view, _ = self.applied(base, diff)
        library["lines"], changed = self.applied(library["lines"], diff)
        canonical = library["lines"]
        if view is canonical or view == canonical:
            reply = {"additions": [], "deletions": [], "moves": []}
        else:
            both = canonical.keys() & view.keys()
            reply = {"additions": [canonical[i] for i in sorted(canonical.keys() - view.keys())],
                     "deletions": [view[i] for i in sorted(view.keys() - canonical.keys())],
                     "moves": [canonical[i] for i in sorted(i for i in both if view[i] != canonical[i])]}
        library["baselines"][device] = canonical
        library["bases"][device] = {named: base}
        self.state.changed(self.library_path(account))
        used = self.state.made_of(("used", self.library_path(account)), canonical, self.space_used)
        return reply, changed, used

    def change_elsewhere(self, request):
        """A change made on a device the application does not see: applied to the canonical
        index, then every identified device of the account is told to sync."""
        account = self.state.accounts.get((request.get("email") or "").lower())
        if not account:
            return False
        with self.state.lock:
            library = self.library(account)
            library["lines"], _ = self.applied(library["lines"], request)
            self.state.changed(self.library_path(account))
        if self.push:
            self.push.send_to(account["user_id"], "sync")
        return True

    def m_flush_user_library_data(self, p):
        account = self.state.accounts.get((p.get("email") or "").lower())
        if account:
            with self.state.lock:
                if p.get("permanent_delete") == "true":
                    self.state.replace_library(self.library_path(account), self.new_library())
                else:
                    library = self.library(account)
                    library["baselines"].pop(p.get("device_hash", ""), None)
                    library.get("bases", {}).pop(p.get("device_hash", ""), None)
                    self.state.changed(self.library_path(account))
        return library_reply({})

    def m_get_api_settings(self, p):
        return library_reply({"settings": {"cloud_socket_server_host": "127.0.0.1",
                                           "cloud_socket_server_port": self.options.push_port}})

    def m_check_software_version(self, p):
        latest = self.options.latest_version
        needs = version_key(p.get("software_version", "")) < version_key(latest)
        return library_reply({"latest_version": latest, "needs_update": needs,
                              "manual_update_url": "https://localhost/download",
                              "direct_download_url": "", "release_date": "2026-12-01",
                              "release_notes": "", "file_size_bytes": 0})

    # ---- thumbnails, design downloads and uploads ----------------------------------------------
    # Store designs live in the state folder as store/ID (the file), store/ID.type (its file type)
    # and images/ID.png (its image, served at /images/); images/ID.url, when present, names the
    # image address to hand out instead. User files are kept as files/HASH and files/HASH.thumb.
    # Each chunk call is logged to uploads.log with its batch.

    @staticmethod
    def task_reply(data, success=True):
        return {"success": success, "status_code": "200" if success else "404", "data": data}

    def image_url(self, design):
        named = self.state.path("images", "%s.url" % design)
        if os.path.isfile(named):
            with open(named) as f:
                return f.read().strip()
        if os.path.isfile(self.state.path("images", "%s.png" % design)):
            return "%s/images/%s.png" % (self.options.base_url, design)
        return None

    def m_get_design_image_list(self, p):
        ids = p.get("design_ids") if isinstance(p.get("design_ids"), list) else []
        urls = {}
        for design in ids:
            if isinstance(design, int) and not isinstance(design, bool):
                url = self.image_url(str(design))
                if url:
                    urls[str(design)] = url
        return self.task_reply({"image_urls": urls})

    def m_get_design_data(self, p):
        design = os.path.basename(str(p.get("design_id", "")))
        data = {}
        url = self.image_url(design) if design else None
        if url:
            data["image_url"] = url
        type_file = self.state.path("store", design + ".type")
        if design and os.path.isfile(type_file):
            with open(type_file) as f:
                data["file_type"] = f.read().strip()
        if not data:
            return self.task_reply({"msg": "no such design"}, False)
        return self.task_reply(data)

    def user_file(self, name):
        return self.state.path("files", os.path.basename(str(name or "")))

    def m_download_cloud_user_created_file(self, p):
        path = self.user_file(p.get("hash"))
        if not p.get("hash") or not os.path.isfile(path):
            return self.task_reply({"success": False, "msg": "no such file"})
        with open(path, "rb") as f:
            return self.task_reply({"success": True, "file_data": base64.b64encode(f.read()).decode()})

    def store_user_file(self, name, content):
        os.makedirs(self.state.path("files"), exist_ok=True)
        fd, temporary = tempfile.mkstemp(dir=self.state.path("files"))
        with os.fdopen(fd, "wb") as f:
            f.write(content)
        os.replace(temporary, self.user_file(name))

    def m_upload_cloud_user_created_file(self, p):
        try:
            content = base64.b64decode(p.get("file_data") or "", validate=True)
        except (ValueError, TypeError):
            return self.task_reply({"success": False, "msg": "bad file data"})
        if not p.get("hash"):
            return self.task_reply({"success": False, "msg": "no hash"})
        self.store_user_file(p["hash"], content)
        return self.task_reply({"success": True})

    def m_upload_cloud_user_created_file_chunks(self, p):
        name = os.path.basename(str(p.get("hash") or ""))
        chunks = p.get("chunks") if isinstance(p.get("chunks"), dict) else {}
        try:
            size = int(p.get("filesize"))
        except (TypeError, ValueError):
            return self.task_reply({"success": False, "msg": "no file size"})
        count = (size + 9999) // 10000
        folder = self.state.path("uploads", name)
        os.makedirs(folder, exist_ok=True)
        with self.state.lock, open(self.state.path("uploads.log"), "a") as log:
            log.write(json.dumps({"hash": name, "batch": [int(k) for k in chunks]}) + "\n")
        for key, text in chunks.items():
            try:
                content = base64.b64decode(text, validate=True)
            except (ValueError, TypeError):
                continue
            index = int(key)
            expected = min(10000, size - index * 10000)
            if 0 <= index < count and len(content) == expected:
                with open(os.path.join(folder, str(index)), "wb") as f:
                    f.write(content)
        status = "".join("1" if os.path.isfile(os.path.join(folder, str(i))) else "0" for i in range(count))
        if "0" not in status:
            whole = b""
            for i in range(count):
                with open(os.path.join(folder, str(i)), "rb") as f:
                    whole += f.read()
            self.store_user_file(name, whole)
        fault = self.state.fault_for("upload_cloud_user_created_file_chunks")
        if fault == "short_chunk_status":
            status = status[:-1]
        elif fault == "no_chunk_status":
            return self.task_reply({"success": True})
        return self.task_reply({"success": True, "chunk_status": status})

    def m_log_software_data(self, p):
        return usage_record(self.state, "log_software_data", p)

    def m_log_software_error(self, p):
        return usage_record(self.state, "log_software_error", p)


# ---- usage-data records --------------------------------------------------------------------
# Every record the application sends is kept, one JSON object a line ("method" and "parameters",
# the token left out), in usage-records.log of the state folder. The record's "key" picks how the
# stand-in answers, so a test can script one record of many:
#   standin.drop_connection   the connection closes without a reply (a transport failure)
#   standin.refuse_data       "success" true, "data" holding "success" false and a "msg"
#   standin.refuse            "success" false and a "msg"

USAGE_RECORDS = "usage-records.log"


class DropConnection(Exception):
    """Raised by a method to end the connection without any reply."""


def usage_record(state, method, params):
    key = params.get("key")
    if key == "standin.drop_connection":
        raise DropConnection()
    with state.lock, open(state.path(USAGE_RECORDS), "a") as log:
        kept = {k: v for k, v in params.items() if k != "token"}
        log.write(json.dumps({"method": method, "parameters": kept}, sort_keys=True) + "\n")
    if key == "standin.refuse_data":
        return {"success": True, "data": {"success": False, "msg": "the stand-in refused the record"}}
    if key == "standin.refuse":
        return {"success": False, "msg": "the stand-in refused the request"}
    return {"success": True, "data": {"success": True}}


def version_key(text):
    return [int(part) if part.isdigit() else 0 for part in str(text).split(".")]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "CloudStandin/1"

    def log_message(self, format, *args):
        if self.server.options.verbose:
            sys.stderr.write("cloud-standin: " + (format % args) + "\n")

    def send(self, status, body, content_type="application/json", fault=None):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        if fault == "hang":
            self.server.hangs.wait(300)
            self.close_connection = True
            return
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if fault == "close_mid_body":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if fault == "trickle":
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(0.2)
            return
        self.wfile.write(data)

    def do_POST(self):
        # A changed library is written while no request is being answered.
        with self.server.state.answering():
            self.post()

    def post(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length)
        if self.path == "/_standin/flush":
            self.server.state.flush()
            return self.send(200, {"ok": True})
        if self.path == "/_standin/fault":
            request = json.loads(raw or b"{}")
            self.server.state.set_fault(request.get("fault"), request.get("method"))
            return self.send(200, {"ok": True})
        if self.path == "/_standin/account":
            request = json.loads(raw or b"{}")
            self.server.state.add_account(request["email"], request["password"])
            return self.send(200, {"ok": True})
        if self.path == "/_standin/push":
            self.server.push.send_all(raw.decode() or "sync")
            return self.send(200, {"ok": True})
        if self.path == "/_standin/library-change":
            request = json.loads(raw or b"{}")
            changed = Api(self.server.state, self.server.options, self.server.push).change_elsewhere(request)
            return self.send(200 if changed else 404, {"ok": changed})
        if self.path == "/_standin/push-drop":
            self.server.push.drop_all()
            return self.send(200, {"ok": True})
        if self.path == "/_standin/reset":
            request = json.loads(raw or b"{}")
            folder = request.get("state")
            if not isinstance(folder, str) or not os.path.isabs(folder):
                return self.send(400, {"error": "an absolute state folder is needed"})
            reset(self.server, folder)
            return self.send(200, {"ok": True})
        if self.path == "/store/download":
            return self.store(raw)
        if self.path != "/":
            return self.send(404, {"error": "no such path"})
        self.web_api(raw)

    def web_api(self, raw):
        state = self.server.state
        headers_ok = (self.headers.get("Accept") == "application/json"
                      and self.headers.get("Content-Type") == "application/json")
        checked, problem = check_signature(raw, state.secret)
        name = checked[0] if checked else None
        params = plain(checked[1]) if checked else {}
        record = {"method": name, "signature_ok": checked is not None,
                  "headers_ok": headers_ok, "problem": problem,
                  "parameters": sorted(k for k in params if k != "token")}
        # Downloads of user files (kits among them) name the file asked for, so that a test can
        # tell a file's download from its thumbnail's.
        if name == "download_cloud_user_created_file":
            record["hash"] = str(params.get("hash", ""))
        # A merge names the hash of the device's index after its changes, so that a test can
        # check it against the index's lines.
        if name == "library_compare_index_and_merge":
            record["new_index_hash"] = str(params.get("new_index_hash", ""))
        state.log_request(record)
        if not headers_ok or not checked:
            return self.send(403, {"success": False, "status_code": "403",
                                   "data": {"success": False, "status_code": "403",
                                            "msg": problem or "wrong headers"}})
        fault = state.fault_for(name)
        reply = Api(state, self.server.options, self.server.push).answer(name, params)
        if fault == "html_500":
            return self.send(500, b"<html><body><h1>500 Internal Server Error</h1></body></html>",
                             "text/html")
        if fault == "non_json":
            return self.send(200, b"this is not JSON", "text/plain")
        if fault == "missing_members":
            reply = {"data": {}}
        elif fault and fault.startswith("status:"):
            code = fault.split(":", 1)[1]
            if name == "authenticate_user":
                reply = {"success": False, "status_code": code, "data": {"login_success": False}}
            else:
                task_method = "success" in reply
                reply = library_reply({"msg": "refused with " + code}, False, code)
                if task_method:
                    # The transfer methods are judged by the top-level "success".
                    reply["success"] = False
        elif fault in ("user_id_text", "user_id_big") and "user_id" in reply.get("data", {}):
            user_id = reply["data"]["user_id"]
            reply["data"]["user_id"] = str(user_id) if fault == "user_id_text" else 2147483648
        elif fault == "success_text":
            reply.setdefault("data", {})["success"] = "true"
            if "success" in reply:
                reply["success"] = "true"
            if "login_success" in reply["data"]:
                reply["data"]["login_success"] = "true"
        elif fault and fault.startswith("applied:"):
            # The answer above already made the method's change; only the reply is lost.
            code = fault.split(":", 1)[1]
            reply = library_reply({"msg": "failed with " + code}, False, code)
        status = 200
        if fault and (fault.startswith("http:") or fault.startswith("applied:")):
            status = int(fault.split(":", 1)[1])
        self.send(status, reply, fault=fault if fault in ("trickle", "hang", "close_mid_body") else None)

    def store(self, raw):
        # The design store's download form: urlencoded fields, the file's bytes in reply. The
        # override must be the SHA-1 of the design id, the e-mail, the signing secret and the token.
        from urllib.parse import parse_qs
        fields = {k: v[0] for k, v in parse_qs(raw.decode("ascii", "replace")).items()}
        design = fields.get("designId", "")
        expected = hashlib.sha1((design + fields.get("email", "") + self.server.state.secret
                                 + fields.get("token", "")).encode()).hexdigest()
        self.server.state.log_request({"method": "store_download", "design_id": design,
                                       "override_ok": fields.get("override") == expected,
                                       "file_requested": fields.get("fileRequested"),
                                       "email": fields.get("email")})
        fault = self.server.state.fault_for("store_download")
        if fault == "html_500":
            return self.send(500, b"<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html")
        path = self.server.state.path("store", os.path.basename(design))
        if not design or not os.path.isfile(path):
            return self.send(404, b"<html><body>no such design</body></html>", "text/html", fault)
        with open(path, "rb") as f:
            self.send(200, f.read(), "application/octet-stream", fault)

    def do_GET(self):
        with self.server.state.answering():
            self.get()

    def get(self):
        # The image host of the thumbnail addresses.
        self.server.state.log_request({"method": "image_get", "path": self.path})
        name = os.path.basename(self.path)
        path = self.server.state.path("images", name)
        if not self.path.startswith("/images/") or not os.path.isfile(path):
            return self.send(404, b"<html><body><h1>404 Not Found</h1></body></html>", "text/html")
        with open(path, "rb") as f:
            self.send(200, f.read(), "image/png", self.server.state.fault_for("image_get"))


class ThreadingTlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A test's clients may all connect at once (devices merging together, a library's request
    # worker beside its tasks): the listen queue holds them all. With socketserver's five, the
    # rest wait out a SYN retransmission, a second and more on a busy machine.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # A client that refused the certificate or went away mid-reply is a normal event here.
        if self.options.verbose:
            super().handle_error(request, client_address)


# ---- the push socket ------------------------------------------------------------------------

class PushServer(threading.Thread):
    """Reads each client's identify message by brace matching and sends NUL-ended messages on
    demand: the body of a POST to /_standin/push ("sync" when empty) reaches every identified
    client; a POST to /_standin/push-drop closes their connections."""

    def __init__(self, state, host, port):
        super().__init__(daemon=True)
        self.state = state
        self.listener = socket.create_server((host, port))
        self.port = self.listener.getsockname()[1]
        self.clients = []
        self.identities = {}  # connection -> (user id, device hash)
        self.lock = threading.Lock()

    def run(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self.identify, args=(connection,), daemon=True).start()

    def identify(self, connection):
        text, depth, started = b"", 0, False
        while True:
            byte = connection.recv(1)
            if not byte:
                connection.close()
                return
            text += byte
            if byte == b"{":
                depth, started = depth + 1, True
            elif byte == b"}":
                depth -= 1
            if started and depth == 0:
                break
        try:
            message = json.loads(text)
        except ValueError:
            message = None
        # Registered before it is logged: whoever saw the log line can reach the client.
        identity = message if isinstance(message, dict) else {}
        with self.lock:
            self.clients.append(connection)
            self.identities[connection] = (str(identity.get("user_id", "")), str(identity.get("client_hash", "")))
        self.state.log_request({"method": "push_identify", "identify": message})

    def drop_all(self):
        with self.lock:
            for connection in self.clients:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                    connection.close()
                except OSError:
                    pass
            self.clients = []
            self.identities = {}

    def send_all(self, message):
        self.send_where(message, lambda identity: True)

    def send_to(self, user_id, message, except_device=None):
        """The message to the identified devices of one account, but one."""
        sent = self.send_where(message, lambda identity: identity[0] == str(user_id) and identity[1] != except_device)
        if sent:
            self.state.log_request({"method": "push_sent", "message": message, "user_id": str(user_id),
                                    "devices": sent})

    def send_where(self, message, wanted):
        """Sends to the clients whose (user id, device hash) is wanted; returns how many."""
        sent = 0
        with self.lock:
            for connection in list(self.clients):
                if not wanted(self.identities.get(connection, ("", ""))):
                    continue
                try:
                    connection.sendall(message.encode() + b"\0")
                    sent += 1
                except OSError:
                    self.clients.remove(connection)
                    self.identities.pop(connection, None)
        return sent


# ---- main -----------------------------------------------------------------------------------

def started_state(options, folder):
    """The state of a stand-in just started over `folder`: its command line's accounts and faults."""
    state = State(folder, options.secret or os.environ.get("T3D_CLOUD_SIGNING_SECRET", ""))
    for account in options.account or []:
        email, _, password = account.partition(":")
        state.add_account(email, password)
    for switch in options.fault or []:
        fault, _, method = switch.partition("@")
        state.set_fault(fault, method or None)
    return state


def reset(server, folder):
    """Makes the running stand-in as it was when started, over a new state folder."""
    server.state.close()
    state = started_state(server.options, folder)
    hangs = server.hangs
    server.hangs = threading.Event()
    server.state = state
    server.push.state = state
    server.push.drop_all()
    # Replies of the previous test that hang end now; their clients are gone.
    hangs.set()


def serve(options):
    state = started_state(options, options.state)

    push = PushServer(state, options.host, options.push_port)
    options.push_port = push.port
    push.start()

    server = ThreadingTlsServer((options.host, options.port), Handler)
    server.state = state
    server.options = options
    server.hangs = threading.Event()
    server.push = push
    if not options.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(options.cert, "server.pem"), os.path.join(options.cert, "server.key"))
        # The handshake happens on the handler's thread, so a stalled client never holds the others.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    port = server.server_address[1]
    options.base_url = "%s://localhost:%d" % ("http" if options.plain else "https", port)


    if options.port_file:
        temporary = options.port_file + ".tmp"
        with open(temporary, "w") as f:
            json.dump({"port": port, "push_port": push.port, "pid": os.getpid()}, f)
        os.replace(temporary, options.port_file)
    print("port=%d push_port=%d" % (port, push.port), flush=True)

    if options.exit_with_parent:
        parent = os.getppid()

        def orphaned():
            while os.getppid() == parent:
                time.sleep(0.5)
            server.state.flush()
            os._exit(0)
        threading.Thread(target=orphaned, daemon=True).start()
    if options.exit_on_stdin_close:
        def watch():
            sys.stdin.read()
            server.hangs.set()
            server.state.flush()
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()
    # Terminated like interrupted: what is not written yet is written before the end.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(0))
    try:
        server.serve_forever()
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        server.state.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    certs = commands.add_parser("make-certs", help="make a throwaway CA and a server certificate")
    certs.add_argument("folder")
    certs.add_argument("--name", help="the only name of the server certificate (default localhost, 127.0.0.1)")
    run = commands.add_parser("serve", help="serve the web API, the store and the push socket")
    run.add_argument("--state", required=True, help="the folder of accounts, libraries and the request log")
    run.add_argument("--cert", help="a folder made by make-certs (server.pem, server.key)")
    run.add_argument("--plain", action="store_true", help="plain HTTP instead of HTTPS")
    run.add_argument("--host", default="127.0.0.1")
    run.add_argument("--port", type=int, default=0, help="0 picks a free port")
    run.add_argument("--push-port", type=int, default=0, help="0 picks a free port")
    run.add_argument("--port-file", help="where to write the ports as JSON once listening")
    run.add_argument("--secret", help="the signing secret (else $T3D_CLOUD_SIGNING_SECRET)")
    run.add_argument("--account", action="append", help="EMAIL:PASSWORD, may repeat")
    run.add_argument("--fault", action="append", help="FAULT[@METHOD], may repeat")
    run.add_argument("--latest-version", default="1.0.0", help="the version check's latest version")
    run.add_argument("--exit-on-stdin-close", action="store_true")
    run.add_argument("--exit-with-parent", action="store_true", help="end when the starting process ends")
    run.add_argument("--verbose", action="store_true")
    options = parser.parse_args()
    if options.command == "make-certs":
        make_certs(options.folder, options.name)
        return
    if not options.plain and not options.cert:
        parser.error("serve needs --cert (or --plain)")
    serve(options)


if __name__ == "__main__":
    main()
