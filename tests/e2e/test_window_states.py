"""What the window says about each job and the run, and how a person keeps working after a run: the 状态
column, the status bar's end-of-run line, a failed row converted again after more files were added, a
stopped output kept under an unfinished name, the part files a crash left named at the restore, the
close question, a relative path restored from another folder, and a missing output folder."""
import os
import shutil
import signal
import time

import harness as h

SLOW = ("MKV视频", r"^HD高清MKV")


class WindowStates(h.DesktopTest):

    def states(self, vornel):
        return vornel.column("state")

    def status_line(self, vornel):
        # The status bar's label: a screen reader reads its text as its name.
        bar = vornel.find("status bar")
        return next((h.text_of(n) for n in h.walk(bar) if h.role_of(n) == "label"), "")

    def parts(self, folder):
        return sorted(f for f in os.listdir(folder) if f.endswith(".part"))

    def test_add_after_a_run_and_retry_the_failed_row(self):
        clips = [self.clip(name) for name in ("a.mp4", "b.mp4")]
        vornel = self.vornel(*clips)
        vornel.wait_rows(2)
        folder = vornel.output_folder()
        first, second = vornel.column("output")
        # A folder sits where the second output would go: that job fails, the first goes on.
        os.makedirs(os.path.join(folder, second))
        vornel.click("开始")
        h.wait_until(lambda: self.states(vornel), 120, "the run's end", until=lambda s: s == ["完成", "失败"])
        vornel.wait_run_over(30)
        self.assertTrue(vornel.no_box("Vornel"), "a box for the failed job")
        line = h.wait_until(lambda: self.status_line(vornel), 10, "the end-of-run line",
                            until=lambda t: t.startswith("转换结束"))
        self.assertEqual(line, f"转换结束：完成 1 个，失败 1 个。输出文件夹：{folder}")
        done = os.path.join(folder, first)
        finished_at = os.path.getmtime(done)

        # The list is usable: another file joins it, and 开始 converts the failed and the new rows only.
        os.rmdir(os.path.join(folder, second))
        third = self.clip("c.mp4")
        vornel.menu("文件", "添加一个文件")
        vornel.answer_file_dialog(vornel.file_dialog("打开文件"), third)
        vornel.wait_rows(3)
        self.assertEqual(self.states(vornel), ["完成", "失败", "等待"])
        vornel.select_row(1)
        vornel.click("开始")
        h.wait_until(lambda: self.states(vornel), 120, "every row finished",
                     until=lambda s: s == ["完成", "完成", "完成"])
        vornel.wait_run_over(30)
        self.assertEqual(os.path.getmtime(done), finished_at, "the finished row was converted again")
        for name in vornel.column("output"):
            self.assertIsNotNone(h.probe(os.path.join(folder, name)), name)
        self.assertIn("完成 2 个", self.status_line(vornel))

    def test_states_and_a_stopped_output_named_unfinished(self):
        clips = [self.clip("long.mp4", seconds=20, size="640x360"), self.clip("short.mp4")]
        vornel = self.vornel(*clips)
        vornel.wait_rows(2)
        vornel.set_options(threads=1)
        vornel.choose_preset(0, *SLOW)
        folder = vornel.output_folder()
        long_name, short_name = vornel.column("output")
        vornel.click("开始")
        h.wait_until(vornel.progress, 120, "the long job under way", until=lambda p: 5 <= p[0] < 100)
        self.assertEqual(self.states(vornel), ["转换中", "等待"])
        # A part file for the job that converts, none for the one waiting its turn.
        self.assertEqual(self.parts(folder), [long_name + ".part"])
        vornel.click("暂停")
        h.wait_until(lambda: self.states(vornel)[0], 10, "已暂停", until=lambda s: s == "已暂停")
        vornel.click("继续")
        h.wait_until(lambda: self.states(vornel)[0], 10, "转换中 again", until=lambda s: s == "转换中")
        asked = time.monotonic()
        vornel.click("停止")
        h.wait_until(lambda: (vornel.title(), self.states(vornel)[0]), 10, "the window saying it stops",
                     interval=0.02, until=lambda t: "正在停止" in t[0] or t[1] in ("正在停止", "已停止"))
        print(f"stop shown after {time.monotonic() - asked:.2f} s", flush=True)
        vornel.wait_run_over(60)
        print(f"run over after {time.monotonic() - asked:.2f} s", flush=True)
        self.assertEqual(self.states(vornel), ["已停止", "等待"])
        unfinished = os.path.splitext(long_name)[0] + "（未完成）" + os.path.splitext(long_name)[1]
        self.assertEqual(vornel.column("output"), [unfinished, short_name])
        info = h.probe(os.path.join(folder, unfinished))
        self.assertIsNotNone(info, "the unfinished output does not open")
        self.assertLess(info["duration"], 19)
        self.assertFalse(os.path.exists(os.path.join(folder, long_name)), "a part under the finished name")
        self.assertEqual(self.parts(folder), [])
        self.assertEqual(self.status_line(vornel),
                         f"转换结束：完成 0 个，已停止 1 个。输出文件夹：{folder}")

    def test_the_close_button_asks_during_a_run(self):
        clips = [self.clip("long.mp4", seconds=20, size="640x360")]
        vornel = self.vornel(*clips)
        vornel.wait_rows(1)
        vornel.choose_preset(0, *SLOW)
        folder = vornel.output_folder()
        vornel.click("开始")
        h.wait_until(vornel.progress, 120, "the job under way", until=lambda p: 0 < p[0] < 100)
        vornel.menu("文件", "退出")
        box, text = vornel.message_box("提示")
        self.assertIn("转换还在进行", text)
        vornel.answer(box, "继续转换")
        self.assertTrue(vornel.alive())
        self.assertTrue(vornel.running())
        vornel.menu("文件", "退出")
        box, _ = vornel.message_box("提示")
        asked = time.monotonic()
        vornel.answer(box, "停止并退出")
        vornel.wait_exit(30)
        print(f"exit after {time.monotonic() - asked:.2f} s", flush=True)
        names = os.listdir(folder)
        self.assertEqual([n for n in names if "未完成" in n], ["long（未完成）.mkv"], names)
        self.assertEqual(self.parts(folder), [])

    def test_a_relative_path_restored_from_another_folder(self):
        clip = self.clip("long.mp4", seconds=20, size="640x360")
        vornel = self.vornel("long.mp4", cwd=self.media)
        vornel.wait_rows(1)
        self.assertEqual(vornel.column("input"), [clip])
        vornel.choose_preset(0, *SLOW)
        folder = vornel.output_folder()
        vornel.click("开始")
        h.wait_until(vornel.progress, 120, "the job under way", until=lambda p: 0 < p[0] < 100)
        part = os.path.join(folder, vornel.column("output")[0] + ".part")
        self.assertTrue(os.path.exists(part))
        vornel.kill(signal.SIGKILL)
        vornel.wait_exit(10)
        with open(self.home.journal, encoding="utf-8") as f:
            self.assertIn(clip, f.read())

        other = os.path.join(self.tmp, "elsewhere")
        os.makedirs(other)
        vornel = self.vornel(cwd=other)
        box, text = vornel.message_box("提示")
        self.assertIn("是否恢复", text)
        self.assertIn(part, text)
        vornel.answer(box, "是")
        box, text = vornel.message_box("提示")
        self.assertIn("是否删除", text)
        vornel.answer(box, "是")
        self.assertEqual(vornel.wait_rows(1), [(clip,)])
        self.assertFalse(os.path.exists(part))

    def test_a_missing_output_folder(self):
        clips = [self.clip(name) for name in ("a.mp4", "b.mp4")]
        # Inside the home: made again without a question.
        vornel = self.vornel(*clips)
        vornel.wait_rows(2)
        folder = vornel.output_folder()
        shutil.rmtree(folder)
        vornel.click("开始")
        h.wait_until(lambda: self.states(vornel), 120, "the run's end", until=lambda s: s == ["完成", "完成"])
        self.assertTrue(os.path.isdir(folder))
        vornel.quit()

        # Where it cannot be made: asked once, then one message in Chinese, and the rows say why.
        blocker = os.path.join(self.tmp, "blocker")
        with open(blocker, "w") as f:
            f.write("a file, not a folder")
        home = self.fresh_home("other")
        h.write_ini(home.option_ini, {"OutPath": {"OutPath": os.path.join(blocker, "输出")}})
        vornel = self.vornel(*clips, home=home)
        vornel.wait_rows(2)
        vornel.click("开始")
        box, text = vornel.message_box("提示")
        self.assertIn("不存在。是否建立它", text)
        vornel.answer(box, "是")
        box, text = vornel.message_box("Vornel")
        self.assertIn("无法开始转换", text)
        self.assertIn("路径中有一个同名的文件", text)
        vornel.answer(box, "确定")
        self.assertTrue(vornel.no_box("Vornel"), "a second box")
        self.assertEqual(self.states(vornel), ["失败", "失败"])


if __name__ == "__main__":
    h.main()
