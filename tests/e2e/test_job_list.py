"""The job list as a person fills it: files on the command line, the add dialogs, the output format
choosers, several rows at once, and the files that cannot be added."""
import os
import re

import harness as h


def extension_of(preset_text):
    """The extension a preset's text announces, e.g. "MKV标准视频(*.mkv)，…" → "mkv"."""
    return re.search(r"\(\*\.(\w+)\)", preset_text).group(1)


class AddingFiles(h.DesktopTest):

    def test_files_on_the_command_line_become_rows_in_their_order(self):
        for names in (["a.mp4", "b.mp4", "c.mp4"], ["c.mp4", "a.mp4", "b.mp4"]):
            with self.subTest(names=names):
                files = [self.clip(n) for n in names]
                vornel = self.vornel(*files, home=self.fresh_home("-".join(names)))
                self.assertEqual(vornel.wait_rows(3), [(f,) for f in files])
                self.assertEqual(vornel.column("output"), [n.replace(".mp4", ".avi") for n in names])
                vornel.stop()

    def test_add_one_file_through_the_dialog(self):
        first, second = self.clip("first.mp4"), self.clip("second.mp4")
        vornel = self.vornel(first)
        vornel.wait_rows(1)
        vornel.menu("文件", "添加一个文件")
        vornel.answer_file_dialog(vornel.file_dialog("打开文件"), second)
        self.assertEqual(vornel.wait_rows(2), [(first,), (second,)])

    def test_add_from_the_toolbar_menu(self):
        clip = self.clip("toolbar.mp4")
        vornel = self.vornel()
        vornel.popup_choose(lambda: vornel.click_on(vornel.button("添加")), 0)  # 添加一个文件
        vornel.answer_file_dialog(vornel.file_dialog("打开文件"), clip)
        self.assertEqual(vornel.wait_rows(1), [(clip,)])

    def test_a_folder_is_added_in_natural_order(self):
        folder = os.path.join(self.media, "clips")
        os.makedirs(folder)
        for name in ("clip10.mp4", "clip2.mp4", "clip1.mp4"):
            h.make_clip(os.path.join(folder, name))
        vornel = self.vornel()
        vornel.menu("文件", "添加整个目录")
        vornel.answer_file_dialog(vornel.file_dialog("选择目录"), folder=folder)
        rows = vornel.wait_rows(3)
        self.assertEqual([os.path.basename(r[0]) for r in rows], ["clip1.mp4", "clip2.mp4", "clip10.mp4"])


class UnusableFiles(h.DesktopTest):
    """A text file named like a video and an empty file: each add reports them in one box."""

    def setUp(self):
        super().setUp()
        self.folder = os.path.join(self.media, "mixed")
        os.makedirs(self.folder)
        self.text = os.path.join(self.folder, "x.avi")
        with open(self.text, "w") as f:
            f.write("this is not a video\n" * 20)
        self.empty = os.path.join(self.folder, "y.mp4")
        open(self.empty, "w").close()
        self.good = h.make_clip(os.path.join(self.folder, "good.mp4"))

    def check_report(self, vornel):
        box, text = vornel.message_box("提示")
        lines = text.splitlines()
        self.assertTrue(text.startswith("下列文件无法添加："), text)
        for bad in (self.text, self.empty):
            found = [line for line in lines if bad in line]
            self.assertEqual(len(found), 1, text)
            # The reason a person reads is Chinese; the libraries' English stays in the log.
            reason = found[0].split(bad, 1)[1]
            self.assertTrue(any("\u4e00" <= c <= "\u9fff" for c in reason), reason)
        self.assertNotIn("Invalid data", text)
        self.assertNotIn(self.good, text)
        vornel.answer(box, "确定")
        self.assertTrue(vornel.no_box("提示"), "a second box")
        self.assertEqual(vornel.wait_rows(1), [(self.good,)])

    def test_command_line(self):
        vornel = self.vornel(self.text, self.empty, self.good)
        self.check_report(vornel)

    def test_add_several_files(self):
        vornel = self.vornel()
        vornel.menu("文件", "添加多个文件")
        vornel.answer_file_dialog(vornel.file_dialog(), "x.avi", "y.mp4", "good.mp4", folder=self.folder)
        self.check_report(vornel)

    def test_add_folder(self):
        vornel = self.vornel()
        vornel.menu("文件", "添加整个目录")
        vornel.answer_file_dialog(vornel.file_dialog("选择目录"), folder=self.folder)
        self.check_report(vornel)

    def test_folder_with_nothing_usable(self):
        os.remove(self.good)
        vornel = self.vornel()
        vornel.menu("文件", "添加整个目录")
        vornel.answer_file_dialog(vornel.file_dialog("选择目录"), folder=self.folder)
        box, text = vornel.message_box("提示")
        self.assertIn("在该目录没有发现可以用的视频或音频文件！", text)
        vornel.answer(box, "确定")
        self.assertEqual(vornel.rows("input"), [])

    def test_the_log_window_tells_why(self):
        vornel = self.vornel(self.text, self.good)
        box, _ = vornel.message_box("提示")
        vornel.answer(box, "确定")
        vornel.menu("帮助", "查看日志")
        log = h.wait_until(lambda: next((w for w in vornel.windows() if h.name_of(w) == "日志"), None), 10,
                           "a window 日志")
        self.assertFalse(h.states(log).contains(h.atspi().STATE_MODAL), "the log window is modal")
        shown = h.wait_until(lambda: "\n".join(h.text_of(n) for n in h.walk(log)
                                               if h.role_of(n) in ("text", "paragraph", "label")
                                               and "x.avi" in h.text_of(n)),
                             10, "x.avi in the log")
        self.assertIn(self.text, shown)
        # The main window still answers the mouse while the log is open (moved off it): 清空 empties
        # the list.
        window = h.wait_until(lambda: h.xdotool(self.desktop, "search", "--onlyvisible", "--pid",
                                                vornel.process.pid, "--name", "^日志$", check=False).split(),
                              10, "the log window on the screen")[0]
        h.xdotool(self.desktop, "windowmove", window, 0, 800)
        vornel.click_on(vornel.button("清空"))
        box, text = vornel.message_box("提示")  # the row was never converted: 清空 asks first
        self.assertIn("1 个任务没有转换", text)
        vornel.answer(box, "是")
        h.wait_until(lambda: vornel.rows("input"), 10, "the list emptied", until=lambda rows: rows == [])


class OutputFormat(h.DesktopTest):

    CASES = [  # category, preset (a pattern of its text)
        ("MP4视频", r"."),
        ("MKV视频", r"HD高清"),
        ("通用音频", r"\(\*\.mp3\)"),
        ("3GP视频", r"."),
        ("经典视频", r"MOV"),
    ]

    def test_the_output_name_follows_the_preset(self):
        clip = self.clip("movie.mp4")
        vornel = self.vornel(clip)
        vornel.wait_rows(1)
        for category, preset in self.CASES:
            with self.subTest(category=category, preset=preset):
                vornel.choose(vornel.chooser("输出格式："), "^" + category)
                chosen = vornel.choose(vornel.preset_chooser(), preset)
                expected = "movie." + extension_of(chosen)
                h.wait_until(lambda: vornel.column("output") == [expected], 10, f"output {expected}")

    def test_several_selected_rows(self):
        files = [self.clip(n) for n in ("one.mp4", "two.mp4", "three.mp4")]
        vornel = self.vornel(*files)
        vornel.wait_rows(3)
        vornel.select_row(0)
        vornel.keys("ctrl+a")
        chosen = vornel.choose_preset_of_selection("MKV视频", ".")
        expected = [f"{name}.{extension_of(chosen)}" for name in ("one", "two", "three")]
        h.wait_until(lambda: vornel.column("output"), 10, f"outputs {expected}",
                     until=lambda outputs: outputs == expected)
        vornel.select_row(0)
        vornel.keys("shift+Down")
        vornel.click("删除")
        h.wait_until(lambda: vornel.rows("input"), 10, "the first two rows removed",
                     until=lambda rows: rows == [(files[2],)])
        vornel.menu("文件", "添加多个文件")
        vornel.answer_file_dialog(vornel.file_dialog(), "one.mp4", "two.mp4", folder=self.media)
        vornel.wait_rows(3)
        vornel.select_row(0)
        vornel.keys("ctrl+a")
        vornel.click("删除")
        h.wait_until(lambda: vornel.rows("input"), 10, "every row removed", until=lambda rows: rows == [])

if __name__ == "__main__":
    h.main()
