"""Drives the built vornel from outside, as a person does: a private X server (Xvfb), a private D-Bus
session with the accessibility bus, a private HOME, and the window read and worked through AT-SPI
(pyatspi) and xdotool.

A test module calls harness.main() instead of unittest.main(); it takes --vornel, --cli and --make-clip
(the built programs; by default those of build/release) before unittest's own arguments.

Every wait is bounded; every process started here is ended when the test (or the module) ends.
"""
import configparser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
BUILD = os.path.join(REPO, "build", "release")

PROGRAMS = {
    "vornel": os.path.join(BUILD, "src", "gui", "vornel"),
    "cli": os.path.join(BUILD, "src", "cli", "vornel-cli"),
    "make_clip": os.path.join(BUILD, "tests", "e2e", "vornel_make_clip"),
}

# A marker in the environment of every process started here, so that those a D-Bus daemon starts on
# its own (the accessibility registry, the accessibility bus) are found and ended as well.
RUN_MARK = "VORNEL_E2E_RUN"
RUN_ID = uuid.uuid4().hex

DEFAULT_TIMEOUT = 20.0

INI_ENCODING = "utf-8-sig"

# Calls to the window's accessibility answer in milliseconds; a window busy for longer is a fault.
CALL_TIMEOUTS_MS = (10000, 15000)


class Timeout(AssertionError):
    pass


def wait_until(probe, timeout=DEFAULT_TIMEOUT, what="condition", interval=0.2, until=bool):
    """Calls probe until until(its value) holds (by default: the value is true); returns the value, or
    fails after timeout seconds telling the last value seen."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = probe()
        except Exception as error:  # a window or widget going away while read
            last = error
        else:
            if until(last):
                return last
        if time.monotonic() >= deadline:
            raise Timeout(f"waited {timeout:.0f} s for {what}; last seen: {last!r}")
        time.sleep(interval)


def wait_for_exit(process, timeout):
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


# ---------------------------------------------------------------------------------------------------
# Processes


def _marked_pids():
    """Processes carrying this run's marker (other than this one and the reaper)."""
    found = []
    needle = f"{RUN_MARK}={RUN_ID}".encode()
    desktop = DesktopTest.desktop
    keep = {os.getpid(), desktop.reaper.pid if desktop and desktop.reaper else None}
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in keep:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def kill_group(process, sig=signal.SIGKILL):
    """Ends a process started with its own session and everything in its process group."""
    if process is None:
        return
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass
    wait_for_exit(process, 5)


def kill_marked():
    for pid in _marked_pids():
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


# The reaper (tests/support/reaper.py) ends every process carrying this run's marker once this test
# process is gone, and removes the run's temporary folder.
REAPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "reaper.py")


class Desktop:
    """One X server and one D-Bus session (with the accessibility bus) for a whole test module."""

    def __init__(self):
        self.processes = []
        self.env = {}
        self.reaper = None

    def start(self):
        base = dict(os.environ)
        base[RUN_MARK] = RUN_ID
        self.tmp = tempfile.mkdtemp(prefix="vornel-e2e-")
        self.reaper = subprocess.Popen([sys.executable, REAPER, f"{RUN_MARK}={RUN_ID}", self.tmp],
                                       stdin=subprocess.PIPE, start_new_session=True, env=base)
        # The accessibility bus's socket goes there, not into the user's ~/.cache.
        base["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "run")
        os.makedirs(base["XDG_RUNTIME_DIR"], mode=0o700)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "DISPLAY"):
            base.pop(name, None)
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], start_new_session=True, env=base,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        base["DISPLAY"] = ":" + number.decode().strip()
        dbus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            start_new_session=True, env=base, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(dbus)
        address = dbus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        base["DBUS_SESSION_BUS_ADDRESS"] = address
        base.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                    SDL_AUDIODRIVER="dummy", NO_AT_BRIDGE="0", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        base.pop("QT_QPA_PLATFORMTHEME", None)
        self.processes.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], start_new_session=True, env=base,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The desktop's opener opens nothing and succeeds: the after-run "open the output folder" would
        # otherwise fail here and put a box over the window at a moment no test chose. A test that needs
        # another opener puts its own first on PATH.
        opener = os.path.join(self.tmp, "bin", "xdg-open")
        os.makedirs(os.path.dirname(opener))
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(opener, 0o755)
        base["PATH"] = os.path.dirname(opener) + os.pathsep + base.get("PATH", "")
        self.env = base
        # pyatspi finds its buses through this process's environment.
        for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", RUN_MARK):
            os.environ[name] = base[name]
        wait_until(lambda: _a11y_bus_up(base), 20, "the accessibility bus")
        return self

    def stop(self):
        for process in reversed(self.processes):
            kill_group(process)
        kill_marked()
        self.processes = []
        if self.reaper is not None:
            self.reaper.stdin.close()
            wait_for_exit(self.reaper, 10)
            self.reaper = None


def _a11y_bus_up(env):
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], env=env, capture_output=True, timeout=10)
    return result.returncode == 0


_pyatspi = None


def atspi():
    global _pyatspi
    if _pyatspi is None:
        import pyatspi  # imported once the private buses are in the environment
        _pyatspi = pyatspi
        pyatspi.Atspi.set_timeout(*CALL_TIMEOUTS_MS)
    return _pyatspi


# ---------------------------------------------------------------------------------------------------
# The accessible tree


def name_of(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def role_of(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    result = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            result.append(child)
    return result


def walk(node, skip_tables=True):
    """Every node below node, breadth first; the job list's cells are left out (read them as rows)."""
    queue = [node]
    while queue:
        current = queue.pop(0)
        yield current
        if skip_tables and role_of(current) in ("tree", "table", "tree table"):
            continue
        queue.extend(children(current))


def matches(node, role=None, name=None, name_re=None):
    if role is not None and role_of(node) != role:
        return False
    if name is not None and name_of(node) != name:
        return False
    if name_re is not None and not re.search(name_re, name_of(node)):
        return False
    return True


def dump(node, depth=0, limit=12, out=None):
    """The tree below node as indented "role 'name'" lines (for a failure's message)."""
    out = [] if out is None else out
    out.append("  " * depth + f"{role_of(node)} {name_of(node)!r}")
    if depth < limit and role_of(node) not in ("tree", "table", "list"):
        for child in children(node):
            dump(child, depth + 1, limit, out)
    return "\n".join(out) if depth == 0 else out


def find_all(root, role=None, name=None, name_re=None, showing=False):
    found = [n for n in walk(root) if matches(n, role, name, name_re)]
    if showing:
        found = [n for n in found if is_showing(n)]
    return found


def find(root, role=None, name=None, name_re=None, timeout=DEFAULT_TIMEOUT, showing=False):
    what = f"{role or 'widget'} {name or name_re or ''!r}".strip()
    return wait_until(lambda: (find_all(root, role, name, name_re, showing) or [None])[0], timeout, what)


def states(node):
    pyatspi = atspi()
    try:
        return node.getState()
    except Exception:
        return pyatspi.StateSet()


def is_showing(node):
    return states(node).contains(atspi().STATE_SHOWING)


def is_enabled(node):
    return states(node).contains(atspi().STATE_ENABLED)


def is_checked(node):
    return states(node).contains(atspi().STATE_CHECKED)


def press(node):
    """The widget's first action (press / toggle / click), as a person clicking it.

    An action opening a modal dialog answers only when the dialog closes; the accessibility call then
    times out on this side while the action goes on, which is what a person sees."""
    action = node.queryAction()
    Atspi = atspi().Atspi
    Atspi.set_timeout(2000, -1)
    try:
        action.doAction(0)
    except Exception as error:
        if "reply" not in str(error) and "Timeout" not in str(error):
            raise
    finally:
        Atspi.set_timeout(*CALL_TIMEOUTS_MS)


def extents(node):
    pyatspi = atspi()
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return name_of(node)


def set_text(node, value):
    node.queryEditableText().setTextContents(value)


# ---------------------------------------------------------------------------------------------------
# xdotool


def xdotool(desktop, *args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], env=desktop.env, capture_output=True, text=True,
                            timeout=15)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout.strip()


# ---------------------------------------------------------------------------------------------------
# Media


def make_clip(path, seconds=2, size="160x120", video=None, audio=None):
    args = [PROGRAMS["make_clip"], path, "--seconds", str(seconds), "--size", size]
    if video:
        args += ["--video", video]
    if audio:
        args += ["--audio", audio]
    env = dict(os.environ)
    env.setdefault("VORNEL_FIXTURE_DIR", os.path.join(os.path.dirname(path), ".fixtures"))
    subprocess.run(args, check=True, env=env, capture_output=True, timeout=120)
    return path


def probe(path):
    """Container and duration (seconds) of a media file, as vornel-cli probe tells them."""
    result = subprocess.run([PROGRAMS["cli"], "probe", path], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        return None
    container = re.search(r"^Format Name:\s*(.+)$", result.stdout, re.M)
    duration = re.search(r"^Duration:\s*(\d+):(\d+):([\d.]+)", result.stdout, re.M)
    seconds = None
    if duration:
        h, m, s = duration.groups()
        seconds = int(h) * 3600 + int(m) * 60 + float(s)
    return {"container": container.group(1).strip() if container else None, "duration": seconds}


# ---------------------------------------------------------------------------------------------------
# Settings


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    with open(path, encoding=INI_ENCODING) as f:
        parser.read_file(f)
    return parser


def write_ini(path, sections):
    """Writes option.ini as the program writes it: [Section] then Key=Value lines."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        for section, values in sections.items():
            f.write(f"[{section}]\n")
            for key, value in values.items():
                f.write(f"{key}={value}\n")
            f.write("\n")


# ---------------------------------------------------------------------------------------------------
# The program


class Home:
    """A private HOME with XDG_CONFIG_HOME and XDG_STATE_HOME inside it."""

    def __init__(self, root):
        self.path = root
        self.config = os.path.join(root, ".config")
        self.state = os.path.join(root, ".local", "state")
        os.makedirs(self.config, exist_ok=True)
        os.makedirs(self.state, exist_ok=True)

    @property
    def option_ini(self):
        return os.path.join(self.config, "vornel", "option.ini")

    @property
    def journal(self):
        return os.path.join(self.state, "vornel", "joblist.journal")

    def env(self):
        return {"HOME": self.path, "XDG_CONFIG_HOME": self.config, "XDG_STATE_HOME": self.state,
                "XDG_RUNTIME_DIR": os.path.join(self.path, "run")}


def program_folder(root):
    """The program in a private folder of its own (a hard link, or a copy), with the folders the real
    one has beside it: a test never writes beside the built program and a run's files stay in its own
    temporary folder."""
    real = os.path.realpath(PROGRAMS["vornel"])  # a link to a symbolic link would lead back to its folder
    folder = os.path.join(root, "program")
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, "vornel")

    def snapshot():
        # A program being linked is not taken: it must be executable and unchanged for a few seconds.
        before = os.stat(real)
        if not os.access(real, os.X_OK) or time.time() - before.st_mtime < 3:
            return False
        if os.path.exists(target):
            os.remove(target)
        try:
            os.link(real, target)
        except OSError:
            shutil.copy2(real, target)
        if os.path.islink(target):
            raise RuntimeError(f"{target} is a symbolic link")
        after = os.stat(real)
        same = lambda a, b: (a.st_ino, a.st_size, a.st_mtime) == (b.st_ino, b.st_size, b.st_mtime)
        return same(before, after)

    wait_until(snapshot, 180, f"{real} built (it may be being linked)", interval=1)
    for extra in ("help", "sounds", "LibAV"):
        source = os.path.join(os.path.dirname(real), extra)
        if os.path.exists(source):
            os.symlink(source, os.path.join(folder, extra))
    return target


class Vornel:
    """One run of the program, its window reached through the accessibility bus."""

    COLUMNS = {"input": "输入文件", "duration": "视频时间", "size": "文件大小", "output": "输出文件",
               "progress": "转换进度", "state": "状态"}

    def __init__(self, desktop, home, program, args=(), env=None, cwd=None):
        self.desktop = desktop
        self.home = home
        self.program = program
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.cwd = cwd or home.path
        self.process = None
        self._app = None
        self.log_path = os.path.join(home.path, f"vornel-{time.monotonic_ns()}.log")

    # -- life

    def start(self, wait_window=True):
        env = dict(self.desktop.env)
        env.update(self.home.env())
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        env.update(self.extra_env)
        for name, value in list(env.items()):
            if value is None:
                del env[name]
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen([self.program, *self.args], env=env, cwd=self.cwd,
                                        start_new_session=True, stdout=self._log, stderr=subprocess.STDOUT)
        self._app = None
        if wait_window:
            self.window()
        return self

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def kill(self, sig=signal.SIGKILL):
        if self.process is not None:
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                pass

    def wait_exit(self, timeout=15):
        return wait_for_exit(self.process, timeout)

    def stop(self):
        """Ends the program and all it started, however it is."""
        if self.process is None:
            return
        self.kill(signal.SIGKILL)
        self.wait_exit(10)
        if getattr(self, "_log", None):
            self._log.close()
        self._app = None

    def quit(self, timeout=20):
        """文件 → 退出, and the program closes; 是 to the question a list with unconverted jobs asks."""
        self.menu("文件", "退出")
        asked = wait_until(lambda: self.process.poll() is not None or
                           next((b for b in self.dialogs("提示") if "没有转换" in self.box_text(b)), None),
                           timeout, "the program closing or asking first")
        if asked is not True:
            self.answer(asked, "是")
        code = self.wait_exit(timeout)
        if code is None:
            raise Timeout(f"vornel did not close within {timeout} s after 退出")
        return code

    def output(self):
        self._log.flush()
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    # -- the accessible tree

    def app(self, timeout=30):
        if self._app is not None:
            return self._app
        pyatspi = atspi()

        def lookup():
            if not self.alive():
                raise AssertionError(f"vornel exited ({self.process.returncode}):\n{self.output()[-3000:]}")
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                try:
                    if app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    pass
            return None

        self._app = wait_until(lookup, timeout, "vornel on the accessibility bus", interval=0.3)
        try:
            self._app.set_cache_mask(pyatspi.Atspi.Cache.NONE)
        except Exception:
            pass
        return self._app

    def windows(self):
        return children(self.app())

    def window(self, timeout=30):
        """The main window (the frame whose title begins with or holds Vornel)."""
        return wait_until(lambda: next((w for w in self.windows() if role_of(w) == "frame"
                                        and "Vornel" in name_of(w)), None), timeout, "the main window")

    def title(self):
        return name_of(self.window())

    def find(self, role=None, name=None, name_re=None, timeout=DEFAULT_TIMEOUT, root=None, showing=False):
        return find(root or self.window(), role, name, name_re, timeout, showing)

    def button(self, name, timeout=DEFAULT_TIMEOUT):
        """A push button of the toolbar or the window, e.g. 开始."""
        return self.find("push button", name, timeout=timeout)

    def click(self, name, timeout=DEFAULT_TIMEOUT):
        button = self.button(name, timeout)
        wait_until(lambda: is_enabled(button), timeout, f"{name} enabled")
        press(button)

    def menu(self, *path, timeout=DEFAULT_TIMEOUT):
        """Chooses a menu bar item: menu("文件", "添加一个文件")."""
        bar = self.find("menu bar", timeout=timeout)
        node = bar
        for step in path:
            node = wait_until(lambda: next((n for n in walk(node) if n is not node and
                                            role_of(n) == "menu item" and name_of(n) == step), None),
                              timeout, f"menu item {step}")
        wait_until(lambda: is_enabled(node), timeout, f"menu item {'/'.join(path)} enabled")
        press(node)

    # -- the job list

    def job_list(self):
        return self.find("tree", "任务列表")

    def rows(self, *columns):
        """The job list as a list of tuples of the named columns (see COLUMNS), or all visible ones."""
        tree = self.job_list()
        table = tree.queryTable()
        headers = {}
        for c in range(table.nColumns):
            try:
                headers[table.getColumnDescription(c) or name_of(table.getColumnHeader(c))] = c
            except Exception:
                pass
        wanted = [headers[self.COLUMNS.get(c, c)] for c in columns] if columns else sorted(headers.values())
        result = []
        for r in range(table.nRows):
            row = []
            for c in wanted:
                cell = table.getAccessibleAt(r, c)
                row.append(name_of(cell))
            result.append(tuple(row))
        return result

    def column(self, name):
        return [row[0] for row in self.rows(name)]

    def wait_rows(self, count, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.rows("input"), timeout, f"{count} rows in the job list",
                          until=lambda rows: isinstance(rows, list) and len(rows) == count)

    def select_row(self, index):
        tree = self.job_list()
        table = tree.queryTable()
        cell = table.getAccessibleAt(index, 0)
        x, y, w, h = extents(cell)
        xdotool(self.desktop, "mousemove", x + min(w, 40) // 2, y + h // 2, "click", "1")
        wait_until(lambda: states(table.getAccessibleAt(index, 0)).contains(atspi().STATE_SELECTED), 10,
                   f"row {index} selected")

    def progress(self):
        """Each row's progress as a number (0 when empty, -1 when not a percentage)."""
        values = []
        for text in self.column("progress"):
            match = re.fullmatch(r"\s*(\d+)\s*%\s*", text)
            values.append(int(match.group(1)) if match else (0 if not text.strip() else -1))
        return values

    def running(self):
        """A run is going on: the caption shows its progress, or that it is stopping."""
        title = self.title()
        return "%" in title or "正在停止" in title

    def wait_run_over(self, timeout=240):
        wait_until(lambda: not self.running(), timeout, "the run to end", interval=0.5)

    def progress_texts(self):
        return self.column("progress")

    # -- choosers

    def chooser(self, label, root=None):
        """The combo box after the label (e.g. "输出格式：") in the same panel."""
        def lookup():
            for node in walk(root or self.window()):
                if role_of(node) == "label" and name_of(node) == label:
                    siblings = children(node.parent)
                    for i, sibling in enumerate(siblings):
                        if matches(sibling, "label", label):
                            for after in siblings[i + 1:]:
                                if role_of(after) == "combo box":
                                    return after
            return None
        return wait_until(lookup, DEFAULT_TIMEOUT, f"chooser after {label}")

    def choose(self, combo, item_re):
        """Opens a combo box and picks the first item whose text matches item_re, with the keys a
        person would press; returns the item's text."""
        items = [name_of(n) for n in walk(combo) if role_of(n) == "list item"]
        index = next((i for i, text in enumerate(items) if re.search(item_re, text)), None)
        if index is None:
            raise AssertionError(f"no item {item_re!r} in {items}")
        action = combo.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        shown = lambda: name_of(combo) and items[index].startswith(name_of(combo))
        for _ in range(3):  # keys pressed before the open list took the keyboard go elsewhere: again
            action.doAction(names.index("ShowMenu") if "ShowMenu" in names else 0)
            wait_until(lambda: next((n for n in walk(combo) if role_of(n) == "list" and is_showing(n)), None),
                       10, "the chooser's list open")
            time.sleep(0.2)
            self.keys("Home", *(["Down"] * index), "Return")
            wait_until(lambda: not is_showing(next(n for n in walk(combo) if role_of(n) == "list")), 10,
                       "the chooser's list closed")
            try:
                wait_until(shown, 3, "the choice shown")
                return items[index]
            except Timeout:
                pass
        raise AssertionError(f"could not choose {items[index]!r}; the chooser shows {name_of(combo)!r}")

    def preset_chooser(self):
        """The preset chooser: the combo box after the category chooser."""
        category = self.chooser("输出格式：")
        siblings = children(category.parent)
        index = next(i for i, n in enumerate(siblings) if role_of(n) == "combo box")
        return next(n for n in siblings[index + 1:] if role_of(n) == "combo box")

    def click_on(self, node, button=1):
        """A mouse click in the middle of a widget."""
        x, y, w, h = extents(node)
        xdotool(self.desktop, "mousemove", x + w // 2, y + h // 2, "click", button)

    def keys(self, *keys):
        """Keys pressed on the keyboard, to whichever window has the focus."""
        for key in keys:
            xdotool(self.desktop, "key", "--delay", "30", key)

    # -- settings through the window

    def output_folder(self):
        return text_of(self.find("text", "输出目录"))

    def set_options(self, threads=None, overwrite=None):
        """选项: the number of files converted at once, and whether an existing output is replaced
        (直接覆盖输出文件) or a free name is taken (自动重命名输出文件); then 确定."""
        self.click("选项")
        dialog = self.dialog("选项")
        if threads is not None:
            combo = self.chooser("同时转换的文件个数：", root=dialog)
            self.choose(combo, f"^{threads}$")
        if overwrite is not None:
            choice = find(dialog, name="直接覆盖输出文件" if overwrite else "自动重命名输出文件")
            self.click_on(choice)  # a click, as the model follows clicks
            wait_until(lambda: is_checked(choice), 5, f"{name_of(choice)} chosen")
        press(find(dialog, "push button", "确定"))
        wait_until(lambda: not is_showing(dialog), 10, "选项 closed")

    def choose_preset(self, row, category, preset):
        """Selects a row and gives it a category and preset; returns the preset's text."""
        self.select_row(row)
        return self.choose_preset_of_selection(category, preset)

    def choose_preset_of_selection(self, category, preset):
        self.choose(self.chooser("输出格式："), "^" + category)
        return self.choose(self.preset_chooser(), preset)

    # -- dialogs and boxes

    def dialogs(self, name=None):
        found = []
        for w in self.windows():
            if role_of(w) in ("dialog", "alert", "file chooser") and (name is None or name_of(w) == name):
                found.append(w)
        return found

    def dialog(self, name, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: (self.dialogs(name) or [None])[0], timeout, f"a window {name!r}")

    def file_dialog(self, title=None, timeout=DEFAULT_TIMEOUT):
        """The open file / choose folder dialog (Qt's own), showing."""
        return wait_until(lambda: next((d for d in self.dialogs(title) if find_all(d, "text")), None),
                          timeout, f"a file dialog {title or ''}")

    def answer_file_dialog(self, dialog, *names, folder=None):
        """Types into the file name field and accepts, as a person does. With a folder and names, the
        folder is opened first (accepting a folder's path opens it) and the names (several in quotes)
        then chosen in it; with a folder only, the folder is the answer."""
        field = find(dialog, "text")
        accept = find(dialog, "push button", name_re=r"^(打开|选择|保存)")

        def type_in(text):
            self.click_on(field)
            self.keys("ctrl+a", "BackSpace")
            xdotool(self.desktop, "type", "--delay", "20", text)
            wait_until(lambda: text_of(field), 10, f"{text!r} in the file name field",
                       until=lambda t: t == text)

        if folder is not None and names:
            look_in = find(dialog, "combo box")
            type_in(folder)
            press(accept)
            wait_until(lambda: os.path.samefile(name_of(look_in), folder), 10, f"the dialog in {folder}")
        type_in(folder if not names else names[0] if len(names) == 1 else " ".join(f'"{n}"' for n in names))
        wait_until(lambda: is_enabled(accept), 10, "the dialog's accept button enabled")
        press(accept)
        wait_until(lambda: not is_showing(dialog), 10, "the dialog closed")

    def popup_choose(self, opener, index=0, keys=None):
        """Clicks opener (a button with a menu, or a row for its menu with the right button) and picks
        the menu's entry at index (separators and disabled entries not counted), or presses keys."""
        pid = self.process.pid
        visible = lambda: set(xdotool(self.desktop, "search", "--onlyvisible", "--pid", pid, "",
                                      check=False).split())
        before = visible()
        opener()
        menu = wait_until(lambda: visible() - before, 10, "the menu open")
        time.sleep(0.3)  # the menu takes the keyboard once shown
        self.keys(*(keys or (["Down"] * (index + 1) + ["Return"])))
        wait_until(lambda: not (visible() & menu), 10, "the menu closed")

    def box_text(self, box):
        texts = [text_of(n) for n in walk(box) if role_of(n) == "label"]
        return "\n".join(t for t in texts if t)

    def message_box(self, title="提示", timeout=DEFAULT_TIMEOUT):
        """Waits for a message box; returns (box, its text)."""
        box = self.dialog(title, timeout)
        return box, self.box_text(box)

    def answer(self, box, button):
        """Presses a box's button (是, 否, 确定) and waits for the box to go."""
        press(find(box, "push button", button))
        wait_until(lambda: not is_showing(box), 10, f"the box {name_of(box)!r} closed")

    def no_box(self, title="提示"):
        """True when what was just done has ended without a box with this title. The window's 文件 menu
        is opened with the mouse first: a box (modal) takes the click from the window, and once the menu
        opens the handler of what was done has returned, so a box it showed is on the screen by then."""
        bar = self.find("menu bar")
        item = wait_until(lambda: next((n for n in children(bar) if name_of(n) == "文件"), None), 10,
                          "文件 in the menu bar")
        try:
            self.popup_choose(lambda: self.click_on(item), keys=["Escape"])
        except Timeout:
            if self.dialogs(title):
                return False  # the box held the click
            raise
        return not self.dialogs(title)

    # -- window handles (xdotool)

    def x_window(self):
        return wait_until(lambda: xdotool(self.desktop, "search", "--onlyvisible", "--pid", self.process.pid,
                                          "--name", "Vornel", check=False).split(), 15,
                          "the main window on the X server")[0]


# ---------------------------------------------------------------------------------------------------
# Test base


class DesktopTest(unittest.TestCase):
    """A test with the module's desktop, a temporary folder with a private HOME, and programs that are
    ended whatever the outcome."""

    desktop = None

    @classmethod
    def setUpClass(cls):
        if DesktopTest.desktop is None:
            DesktopTest.desktop = Desktop().start()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1][:40] + "-", dir=self.desktop.tmp)
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.home = Home(os.path.join(self.tmp, "home"))
        self.media = os.path.join(self.tmp, "media")
        os.makedirs(self.media)
        self.program = program_folder(self.tmp)
        self._runs = []

    def tearDown(self):
        for run in self._runs:
            run.stop()

    def fresh_home(self, name):
        """Another private HOME, for a case that must not meet the settings or journal of the last."""
        return Home(os.path.join(self.tmp, name))

    def clip(self, name, **options):
        return make_clip(os.path.join(self.media, name), **options)

    def vornel(self, *args, env=None, home=None, start=True, program=None, cwd=None):
        run = Vornel(self.desktop, home or self.home, program or self.program, args, env, cwd)
        self._runs.append(run)
        if start:
            run.start()
        return run


def _stop_desktop():
    if DesktopTest.desktop is not None:
        DesktopTest.desktop.stop()
        DesktopTest.desktop = None
    kill_marked()


def main():
    argv = [sys.argv[0]]
    args = sys.argv[1:]
    i = 0
    flags = {"--vornel": "vornel", "--cli": "cli", "--make-clip": "make_clip"}
    while i < len(args):
        if args[i] in flags and i + 1 < len(args):
            PROGRAMS[flags[args[i]]] = os.path.abspath(args[i + 1])
            i += 2
        else:
            argv.append(args[i])
            i += 1
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, lambda *_: (_stop_desktop(), os._exit(1)))
    try:
        unittest.main(module="__main__", argv=argv, verbosity=2, warnings="ignore")
    finally:
        _stop_desktop()
