"""What outlives one run of the program: settings per user, the window's size, the job list after a
crash, and the way the program ends on a signal."""
import os
import re
import signal
import stat
import subprocess

import harness as h

RESTORE_QUESTION = "上次的任务列表没有正常结束，是否恢复？"


def current_skin(vornel):
    """皮肤: the index of the skin marked （当前）, then the dialog cancelled."""
    vornel.click("皮肤")
    dialog = vornel.dialog("软件皮肤")
    items = [h.name_of(n) for n in h.walk(dialog, skip_tables=False) if h.role_of(n) == "list item"]
    h.press(h.find(dialog, "push button", "取消"))
    h.wait_until(lambda: not h.is_showing(dialog), 10, "软件皮肤 closed")
    marked = [i for i, text in enumerate(items) if "（当前）" in text]
    return marked[0] if len(marked) == 1 else marked


def choose_skin(vornel, index):
    vornel.click("皮肤")
    dialog = vornel.dialog("软件皮肤")
    item = [n for n in h.walk(dialog, skip_tables=False) if h.role_of(n) == "list item"][index]
    vornel.click_on(item)
    h.wait_until(lambda: h.states(item).contains(h.atspi().STATE_SELECTED), 10, f"skin {index} selected")
    h.press(h.find(dialog, "push button", "确定"))
    h.wait_until(lambda: not h.is_showing(dialog), 10, "软件皮肤 closed")


def options_shown(vornel):
    """选项 as shown: (the thread count, whether 直接覆盖输出文件 is chosen); then cancelled."""
    vornel.click("选项")
    dialog = vornel.dialog("选项")
    threads = h.name_of(vornel.chooser("同时转换的文件个数：", root=dialog))
    overwrite = h.is_checked(h.find(dialog, name="直接覆盖输出文件"))
    h.press(h.find(dialog, "push button", "取消"))
    h.wait_until(lambda: not h.is_showing(dialog), 10, "选项 closed")
    return threads, overwrite


class Settings(h.DesktopTest):

    def test_skin_and_options_survive_a_restart(self):
        vornel = self.vornel()
        self.assertEqual(current_skin(vornel), 0)
        self.assertEqual(options_shown(vornel), ("1", False))
        choose_skin(vornel, 3)
        vornel.set_options(threads=3, overwrite=True)
        vornel.quit()
        vornel = self.vornel()
        self.assertEqual(current_skin(vornel), 3)
        self.assertEqual(options_shown(vornel), ("3", True))

    def test_settings_are_kept_per_user(self):
        # With XDG_CONFIG_HOME set the settings go there and not to ~/.config; without it, to ~/.config.
        for name, xdg in (("xdg", "xdg-config"), ("no-xdg", None)):
            with self.subTest(name):
                home = h.Home(os.path.join(self.tmp, name))
                elsewhere = os.path.join(home.path, xdg) if xdg else None
                vornel = self.vornel(home=home, env={"XDG_CONFIG_HOME": elsewhere})
                choose_skin(vornel, 2)
                vornel.quit()
                in_home = os.path.join(home.path, ".config", "vornel", "option.ini")
                expected, unused = ((os.path.join(elsewhere, "vornel", "option.ini"), in_home) if xdg
                                    else (in_home, None))
                self.assertTrue(os.path.isfile(expected), f"no {expected}")
                self.assertEqual(h.read_ini(expected)["Skin"]["SetSkin"], "2")
                if unused:
                    self.assertFalse(os.path.exists(unused), f"{unused} written beside XDG_CONFIG_HOME")
                beside = os.path.join(os.path.dirname(self.program), "option.ini")
                self.assertFalse(os.path.exists(beside), "option.ini written beside the program")
        # Other users of the same program keep the skins they had: a new one the first, one with
        # settings of his own those.
        for name, skin in (("new", None), ("own", 4)):
            with self.subTest(name):
                other = self.fresh_home(name)
                if skin is not None:
                    h.write_ini(other.option_ini, {"Skin": {"SetSkin": skin}})
                vornel = self.vornel(home=other)
                self.assertEqual(current_skin(vornel), skin or 0)
                vornel.quit()

    def test_window_size_is_kept(self):
        vornel = self.vornel(self.clip("a.mp4"))
        window = vornel.x_window()
        width, height = window_size(self.desktop, window)
        self.assertEqual((width, height), (801, 541))
        list_width = h.extents(vornel.job_list())[2]
        h.xdotool(self.desktop, "windowsize", window, 1100, 800)
        h.wait_until(lambda: h.extents(vornel.job_list())[2], 10, "the job list wider",
                     until=lambda w: w > list_width)
        vornel.quit()
        stored = h.read_ini(self.home.option_ini)["Window"]
        self.assertEqual((stored["Width"], stored["Height"]), ("1100", "800"))
        vornel = self.vornel()
        window = vornel.x_window()
        self.assertEqual(h.wait_until(lambda: window_size(self.desktop, window), 10, "the size restored",
                                      until=lambda s: s == (1100, 800)), (1100, 800))
        # A window manager keeps the window from getting smaller than the window asks for.
        hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=self.desktop.env,
                               capture_output=True, text=True, timeout=15).stdout
        self.assertRegex(hints, r"minimum size: 801 by 541\b")


def window_size(desktop, window):
    geometry = h.xdotool(desktop, "getwindowgeometry", window)
    width, height = re.search(r"Geometry: (\d+)x(\d+)", geometry).groups()
    return int(width), int(height)


class CrashRestore(h.DesktopTest):

    def wait_journal(self, files):
        def holds_all():
            with open(self.home.journal, encoding="utf-8", errors="replace") as f:
                text = f.read()
            return all(path in text for path in files)
        h.wait_until(holds_all, 20, f"{self.home.journal} holding the {len(files)} rows")

    def restore(self, files):
        vornel = self.vornel()
        box, text = vornel.message_box("提示")
        self.assertIn(RESTORE_QUESTION, text)
        vornel.answer(box, "是")
        self.assertEqual(vornel.wait_rows(len(files)), [(f,) for f in files])
        return vornel

    def test_killed_with_a_list(self):
        files = [self.clip(n) for n in ("a.mp4", "b.mp4", "c.mp4")]
        vornel = self.vornel(*files)
        vornel.wait_rows(3)
        self.wait_journal(files)
        vornel.kill(signal.SIGKILL)
        vornel.wait_exit(10)
        self.restore(files)

    def test_killed_during_a_run(self):
        files = [self.clip("long.mp4", seconds=20, size="640x360"), self.clip("short.mp4")]
        vornel = self.vornel(*files)
        vornel.wait_rows(2)
        vornel.choose_preset(0, "MKV视频", r"^HD高清MKV")
        self.wait_journal(files)
        vornel.click("开始")
        h.wait_until(lambda: vornel.progress()[0], 120, "the run under way", until=lambda p: 0 < p < 100)
        vornel.kill(signal.SIGKILL)
        vornel.wait_exit(10)
        self.restore(files)

    def test_no_question_after_a_normal_close(self):
        files = [self.clip("a.mp4")]
        vornel = self.vornel(*files)
        vornel.wait_rows(1)
        vornel.quit()
        vornel = self.vornel()
        self.assertTrue(vornel.no_box("提示"), "restore question after a normal close")


class Signals(h.DesktopTest):
    """A signal ends the program as 退出 does: promptly, the journal removed."""

    SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)

    def check_closed(self, vornel, sig, home=None):
        home = home or self.home
        vornel.process.send_signal(sig)
        self.assertIsNotNone(vornel.wait_exit(10), f"still running 10 s after {sig.name}")
        vornel.stop()
        self.assertFalse(os.path.exists(home.journal), f"journal left after {sig.name}")
        vornel = self.vornel(home=home)
        self.assertTrue(vornel.no_box("提示"), f"restore question after {sig.name}")
        vornel.stop()

    def test_signal_with_a_list(self):
        for sig in self.SIGNALS:
            with self.subTest(sig.name):
                home = self.fresh_home(sig.name)
                vornel = self.vornel(self.clip("a.mp4"), home=home)
                vornel.wait_rows(1)
                self.check_closed(vornel, sig, home)

    def test_sigterm_during_a_run(self):
        short, long = self.clip("short.mp4", seconds=2), self.clip("long.mp4", seconds=30, size="640x360")
        vornel = self.vornel(short, long)
        vornel.wait_rows(2)
        vornel.choose_preset(1, "MKV视频", r"^HD高清MKV")
        vornel.click("开始")
        h.wait_until(lambda: vornel.progress(), 120, "the first job done and the second under way",
                     until=lambda p: p[0] == 100 and 0 < p[1] < 100)
        folder = vornel.output_folder()
        first, second = vornel.column("output")
        self.check_closed(vornel, signal.SIGTERM)
        info = h.probe(os.path.join(folder, first))
        self.assertIsNotNone(info, f"{first} gone or broken: {os.listdir(folder)}")
        self.assertAlmostEqual(info["duration"], 2, delta=0.5)
        parts = [f for f in os.listdir(folder) if f.endswith(".part")]
        self.assertTrue(all(p.startswith(os.path.splitext(second)[0]) for p in parts), parts)


class OpenByHand(h.DesktopTest):
    """When xdg-open is missing or fails, the box tells what to open by hand."""

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        self.calls = os.path.join(self.tmp, "xdg-open.calls")
        script = os.path.join(self.bin, "xdg-open")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> "{self.calls}"\nexit 3\n')
        os.chmod(script, stat.S_IRWXU)

    def test_open_fails(self):
        cases = [
            ("output folder", lambda v: v.click("打开"), lambda v: v.output_folder()),
            ("help", lambda v: v.menu("帮助", "帮助系统"), None),
        ]
        for name, act, path in cases:
            with self.subTest(name):
                vornel = self.vornel(env={"PATH": self.bin + ":" + os.environ["PATH"]},
                                     home=self.fresh_home(name))
                act(vornel)
                box, text = vornel.message_box("提示")
                expected = path(vornel) if path else None
                if expected:
                    self.assertIn(expected, text)
                else:
                    shown = [p for p in re.findall(r"(/\S+)", text) if os.path.exists(p.rstrip("。，"))]
                    self.assertTrue(shown, f"no existing path in {text!r}")
                vornel.answer(box, "确定")
                vornel.stop()
        self.assertTrue(os.path.exists(self.calls), "xdg-open was not tried")


if __name__ == "__main__":
    h.main()
