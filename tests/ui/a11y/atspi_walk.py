#!/usr/bin/python3
"""A first run as a screen-reader user meets it: the real app with accessibility on, driven and
read only through AT-SPI (the accessibility bus of the private session), against a real
penlet-server on loopback. Checks the names, texts and roles of the welcome, sign-in, master-key,
recovery and main frames, and that alerts are announced.

Run inside tests/support/with-secret-service (a private session bus); it starts its own X server:
    atspi_walk.py --app PENLET --server PENLET_SERVER
"""
import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import GLib

EMAIL = "screen.reader@example.org"
PASSPHRASE = "Quiet-Harbour-Lantern-42"
PANES = ("Navigation pane", "Entry list", "Main panel")
# Names that once stood in for the text a person must hear.
STAND_INS = {"Error", "Information", "Status", "Code sent to", "Recovery phrase text", "Saved to"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return condition


def pump(seconds):
    """Lets AT-SPI deliver events and answers for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_until(predicate, what, timeout=30):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = predicate()
        except Exception:  # a node went away while it was read: look again
            found = None
        if found:
            return found
        pump(0.1)
    raise AssertionError("timed out waiting for " + what)


class Server:
    """penlet-server in development mode on a free loopback port; sign-in codes come from its
    console."""

    def __init__(self, binary, data):
        self.process = subprocess.Popen(
            [binary, "--listen", "127.0.0.1:0", "--data", data, "--dev"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.codes = {}
        threading.Thread(target=self._read, daemon=True).start()
        self.port = self.key = None
        end = time.monotonic() + 15
        while self.port is None and time.monotonic() < end:
            try:
                line = self.lines.get(timeout=0.5)
            except queue.Empty:
                continue
            if m := re.search(r"publishable key: (\S+)", line):
                self.key = m.group(1)
            if m := re.search(r"listening on http://127\.0\.0\.1:(\d+)", line):
                self.port = int(m.group(1))
        if self.port is None:
            raise RuntimeError("penlet-server did not start")

    def _read(self):
        for line in self.process.stdout:
            if m := re.search(r"dev outbox: sign-in code for (\S+): (\d{6})", line):
                self.codes[m.group(1)] = m.group(2)
            self.lines.put(line)

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


# ---- reading the tree ----

def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(root, limit=4000):
    """Every showing node under root (the editor's text is one node, so the tree stays small)."""
    seen = []
    stack = [root]
    while stack and len(seen) < limit:
        node = stack.pop()
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        for child in reversed(children):
            if child is not None and showing(child):
                seen.append(child)
                stack.append(child)
    return seen


def role(node):
    return node.getRoleName()


def find(root, name, role_name=None):
    for node in walk(root):
        if node.name == name and (role_name is None or role(node) == role_name):
            return node
    return None


def find_text(root, name):
    """The node with this name that holds text (a screen's pane may carry the same name)."""
    for node in walk(root):
        if node.name == name and text_of(node) is not None:
            return node
    return None


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return None


def press(root, name):
    button = wait_until(lambda: find(root, name), "'%s'" % name)
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    index = names.index("Press") if "Press" in names else 0
    action.doAction(index)


def set_text(root, name, value, editable_only=True):
    def field():
        for node in walk(root):
            if node.name == name:
                try:
                    return node.queryEditableText()
                except NotImplementedError:
                    continue
        return None
    wait_until(field, "field '%s'" % name).setTextContents(value)


def common_checks(app, screen):
    """What holds on every screen: images are named, only windows are frames, no lone dot."""
    windows = {app.getChildAtIndex(i) for i in range(app.childCount)}
    for node in walk(app):
        kind = role(node)
        check(not (kind == "image" and not node.name), "%s: an unnamed image" % screen)
        check(not (kind == "frame" and node not in windows),
              "%s: '%s' has the frame role that belongs to windows" % (screen, node.name))
        check(node.name != "\u00b7", "%s: a lone middle dot is read out" % screen)
        # Names label controls; a line of text reads as its text, not as what it is.
        check(node.name not in STAND_INS, "%s: '%s' is read in place of a text" % (screen, node.name))


# ---- alerts ----

class Alerts:
    """Alert nodes that start showing, as a screen reader hears of them."""

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._on_event, "object:state-changed:showing")

    def _on_event(self, event):
        try:
            if event.detail1 == 1 and role(event.source) == "alert":
                self.heard.append(event.source.name)
        except Exception:
            pass

    def wait_for(self, name, timeout=15):
        try:
            wait_until(lambda: name in self.heard, "an alert '%s'" % name, timeout)
            return True
        except AssertionError:
            return False


def start_x_server():
    """Xvfb on a display it picks itself (no race with a parallel run); the app needs a real
    windowing system for its accessibility bridge."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                             "-screen", "0", "1280x900x24"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def find_app(pid):
    def app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(i)
            try:
                if candidate is not None and candidate.get_process_id() == pid:
                    return candidate
            except Exception:
                continue
        return None
    return wait_until(app, "the app on the accessibility bus", 60)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="penlet-atspi.")
    xvfb, display = start_x_server()
    server = Server(args.server, os.path.join(scratch, "server"))
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1")
    app_process = subprocess.Popen(
        [args.app, "--data-dir", os.path.join(scratch, "app"),
         "--backend-url", "http://127.0.0.1:%d" % server.port, "--backend-key", server.key], env=env)
    try:
        app = find_app(app_process.pid)
        alerts = Alerts()

        # Welcome.
        wait_until(lambda: find(app, "Create account"), "the welcome screen")
        images = [n.name for n in walk(app) if role(n) == "image"]
        check(len(images) >= 2, "welcome: the brand mark and word mark are images (found %s)" % images)
        check(find(app, "End-to-end encrypted notes\nthat work offline.", "label") is not None,
              "welcome: the tagline is read")
        for name in ("Sign in", "Create account", "Privacy", "Terms"):
            check(find(app, name, "push button") is not None, "welcome: button '%s'" % name)
        common_checks(app, "welcome")

        # Sign-in.
        press(app, "Sign in")
        set_text(app, "Email", EMAIL)
        press(app, "Send code")
        sent = "We sent a 6-digit code to %s." % EMAIL
        wait_until(lambda: find(app, sent), "'%s'" % sent)
        check(find(app, sent, "alert") is not None, "sign-in: the code notice is an alert")
        check(alerts.wait_for(sent), "sign-in: the code notice is announced")
        check(find(app, "Enter the 6-digit code sent to\n" + EMAIL, "label") is not None,
              "sign-in: the prompt reads with the address")
        check(any(role(n) == "separator" for n in walk(app)), "sign-in: the dot between the links is a separator")
        common_checks(app, "sign-in")
        code = wait_until(lambda: server.codes.get(EMAIL), "the sign-in code")
        set_text(app, "Verification code", code)
        press(app, "Verify")

        # Master key, first time.
        wait_until(lambda: find(app, "Create your master key"), "the master-key screen")
        important = find(app, "Important")
        check(important is not None and role(important) == "panel", "master key: the warning is a named panel")
        check(find(app, "If you lose your master key, your data cannot be recovered. We never store your "
                        "master key - not on our servers, not anywhere.", "label") is not None,
              "master key: the warning's text is read")
        check(any(role(n) == "panel" and n.childCount for n in walk(app)), "master key: the form card is a panel")
        set_text(app, "Master key", "alllowercaseletters")
        field = wait_until(lambda: find(app, "Master key", "password text"), "the passphrase field")
        wait_until(lambda: field.description, "the verdict on the field")
        check(field.description == "Mix at least three of: lowercase, UPPERCASE, digits, and symbols.",
              "master key: the field describes the verdict (%r)" % field.description)
        common_checks(app, "master key")
        set_text(app, "Master key", PASSPHRASE)
        set_text(app, "Confirm master key", PASSPHRASE)
        press(app, "Continue")

        # Recovery.
        wait_until(lambda: find(app, "Save your recovery phrase"), "the recovery screen", 60)
        box = find(app, "Your recovery phrase")
        check(box is not None and box.description == "Tap to reveal", "recovery: the hidden phrase says how to reveal it")
        check(find(app, "Save it offline") is not None, "recovery: the warning is named")
        press(app, "Reveal phrase")
        phrase_node = wait_until(lambda: find_text(app, "Recovery phrase"), "the revealed phrase")
        phrase = text_of(phrase_node) or ""
        check(re.fullmatch(r"[A-Za-z0-9+/]{43}=", phrase) is not None,
              "recovery: the phrase itself is read, the exact 44 characters (%r)" % phrase)
        check(find(app, "Recovery phrase text") is None, "recovery: no name stands in for the phrase")
        press(app, "Copy")
        check(alerts.wait_for("Copied to clipboard"), "recovery: 'Copied to clipboard' is announced")
        common_checks(app, "recovery")
        press(app, "I've saved it offline")
        wait_until(lambda: find(app, "Confirm you've saved it"), "the confirm stage")
        set_text(app, "Recovery phrase", phrase[:43])
        press(app, "Confirm")
        mismatch = "That doesn't match. Please copy carefully."
        check(alerts.wait_for(mismatch), "recovery: the mismatch is announced")
        check(find(app, mismatch, "alert") is not None, "recovery: the error reads as its text")
        set_text(app, "Recovery phrase", phrase)
        press(app, "Confirm")

        # Main frame.
        wait_until(lambda: all(find(app, pane) for pane in PANES), "the main frame", 60)
        for name in ("Resize sidebar", "Resize list"):
            divider = find(app, name)
            if check(divider is not None, "main: divider '%s'" % name):
                check(role(divider) == "separator", "main: '%s' is a separator (%s)" % (name, role(divider)))
                check(divider.getState().contains(pyatspi.STATE_FOCUSABLE), "main: '%s' takes the focus" % name)
                action = divider.queryAction()
                check(action.nActions > 0 and action.getName(0) == "Press", "main: '%s' offers its action" % name)
        images = [n.name for n in walk(app) if role(n) == "image"]
        check(len(images) >= 2, "main: the brand in the navigation pane is an image (%s)" % images)
        common_checks(app, "main")
    finally:
        app_process.terminate()
        try:
            app_process.wait(15)
        except subprocess.TimeoutExpired:
            app_process.kill()
        server.stop()
        xvfb.terminate()
        xvfb.wait(10)
        shutil.rmtree(scratch, ignore_errors=True)

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
