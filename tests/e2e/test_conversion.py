"""Runs as a person starts, pauses, resumes and stops them, checked in the window (progress cells,
caption) and on disk (outputs probed with vornel-cli)."""
import os
import re
import time

import harness as h

# What vornel-cli probe names each output container.
CONTAINERS = {".avi": "avi", ".mp4": "mov,mp4,m4a,3gp,3g2,mj2", ".mkv": "matroska,webm"}

# The H.264 presets take a while (several seconds for a few seconds of 640x360), long enough to watch.
SLOW = ("MKV视频", r"^HD高清MKV")
SLOW_MP4 = ("MP4视频", r"^MP4 H264")

# While a run goes on the caption tells the whole run's progress and the time left, once.
CAPTION = re.compile(r"^Vornel - \d{1,3}% - 剩余 \d\d:\d\d:\d\d(?: - .+)?$")


class Runs(h.DesktopTest):

    def start_jobs(self, clips, presets, threads=None, overwrite=None):
        """Starts vornel with the clips, sets the options and each row's preset; returns vornel."""
        vornel = self.vornel(*clips)
        vornel.wait_rows(len(clips))
        if threads is not None or overwrite is not None:
            vornel.set_options(threads=threads, overwrite=overwrite)
        for row, (category, preset) in enumerate(presets):
            vornel.choose_preset(row, category, preset)
        return vornel

    def outputs(self, vornel):
        folder = vornel.output_folder()
        return [os.path.join(folder, name) for name in vornel.column("output")]

    def check_output(self, path, seconds):
        self.assertTrue(os.path.isfile(path), f"{path} missing: {os.listdir(os.path.dirname(path))}")
        info = h.probe(path)
        self.assertIsNotNone(info, f"{path} does not open")
        self.assertEqual(info["container"], CONTAINERS[os.path.splitext(path)[1]], path)
        self.assertAlmostEqual(info["duration"], seconds, delta=0.5, msg=path)

    def wait_done(self, vornel, rows=None, timeout=240):
        def done():
            values = vornel.progress()
            return all(values[r] == 100 for r in (rows if rows is not None else range(len(values))))
        h.wait_until(done, timeout, "the run to reach 100 %", interval=0.5)
        vornel.wait_run_over(30)

    def test_two_jobs_at_once(self):
        clips = [self.clip(name, seconds=8, size="640x360") for name in ("one.mp4", "two.mp4")]
        vornel = self.start_jobs(clips, [SLOW, SLOW_MP4], threads=2)
        vornel.click("开始")
        # The state column says it at once; the percentages of short clips can pass between two looks.
        h.wait_until(lambda: vornel.column("state"), 60, "both rows converting at the same time",
                     interval=0.1, until=lambda s: s == ["转换中", "转换中"])
        self.wait_done(vornel)
        for path in self.outputs(vornel):
            self.check_output(path, 8)
        self.assertEqual([f for f in os.listdir(vornel.output_folder()) if f.endswith(".part")], [])

    def test_pause_and_resume(self):
        clips = [self.clip("long.mp4", seconds=20, size="640x360")]
        vornel = self.start_jobs(clips, [SLOW])
        vornel.click("开始")
        h.wait_until(lambda: vornel.progress()[0] >= 5, 120, "the job under way")
        folder = vornel.output_folder()
        # Data on the disk before the pause: "did not grow" then compares real sizes, not empty folders.
        h.wait_until(lambda: [f for f in os.listdir(folder) if os.path.getsize(os.path.join(folder, f))], 60,
                     "the output's first bytes on the disk")
        vornel.click("暂停")
        h.wait_until(lambda: h.is_enabled(vornel.button("继续")), 10, "继续 enabled while paused")
        time.sleep(1)  # what was under way when the pause came is shown
        held = vornel.progress()[0]
        self.assertLess(held, 100)
        part = [os.path.join(folder, f) for f in os.listdir(folder)]
        sizes = {p: os.path.getsize(p) for p in part}
        self.assertTrue(sizes and all(sizes.values()), sizes)
        time.sleep(3)
        self.assertEqual(vornel.progress()[0], held, "progress went on while paused")
        self.assertEqual({p: os.path.getsize(p) for p in part}, sizes, "output grew while paused")
        vornel.click("继续")
        self.wait_done(vornel)
        self.check_output(self.outputs(vornel)[0], 20)

    def test_stop_one_job_from_its_row_menu(self):
        clips = [self.clip(name, seconds=8, size="640x360") for name in ("keep.mp4", "drop.mp4")]
        vornel = self.start_jobs(clips, [SLOW, SLOW], threads=2)
        vornel.click("开始")
        h.wait_until(vornel.progress, 60, "both rows converting", until=lambda p: all(0 < v < 100 for v in p))
        row = vornel.job_list().queryTable().getAccessibleAt(1, 0)
        vornel.select_row(1)
        # The row menu's last entry is 停止此任务.
        vornel.popup_choose(lambda: vornel.click_on(row, button=3), keys=["Up", "Return"])
        vornel.wait_run_over()
        progress = vornel.progress_texts()
        self.assertEqual(progress[0], "100%")
        self.assertNotEqual(progress[1], "100%", "the stopped job finished anyway")
        kept, dropped = self.outputs(vornel)
        self.check_output(kept, 8)
        info = h.probe(dropped) if os.path.exists(dropped) else None
        self.assertFalse(info and abs(info["duration"] - 8) < 0.5, "the stopped job's output is whole")

    def test_caption_during_a_run(self):
        clips = [self.clip("caption.mp4", seconds=20, size="640x360")]
        vornel = self.start_jobs(clips, [SLOW])
        vornel.click("开始")
        caption = lambda: h.xdotool(self.desktop, "getwindowname", vornel.x_window())
        h.wait_until(lambda: vornel.progress()[0], 120, "the job under way", until=lambda p: p >= 5)
        title = h.wait_until(caption, 60, "the time left in the caption", until=lambda t: "剩余" in t)
        self.assertRegex(title, CAPTION)
        self.assertEqual(title.count("Vornel"), 1, title)
        vornel.click("暂停")
        paused = h.wait_until(caption, 10, "已暂停 in the caption", until=lambda t: "已暂停" in t)
        self.assertEqual(paused.count("Vornel"), 1, paused)
        vornel.click("继续")
        title = h.wait_until(caption, 10, "已暂停 gone after 继续", until=lambda t: "已暂停" not in t)
        self.assertRegex(title, CAPTION)
        vornel.click("停止")

    def test_stop_over_an_existing_file_with_overwrite_chosen(self):
        clip = self.clip("clip.mp4", seconds=20, size="640x360")
        vornel = self.start_jobs([clip], [SLOW_MP4], overwrite=True)
        vornel.choose(vornel.chooser("视频分辨率："), r"^1920\*1080$")  # slower, time to stop it
        existing = self.outputs(vornel)[0]
        self.assertTrue(existing.endswith("clip.mp4"))
        h.make_clip(existing, seconds=3)
        with open(existing, "rb") as f:
            before = f.read()
        vornel.click("开始")
        h.wait_until(lambda: 0 < vornel.progress()[0] < 100, 120, "the job under way")
        time.sleep(2)
        vornel.click("停止")
        vornel.wait_run_over(60)
        self.assertLess(vornel.progress()[0], 100, "the job ended before 停止")
        with open(existing, "rb") as f:
            self.assertEqual(f.read(), before, "the existing file was changed by a stopped run")
        kept = os.path.join(os.path.dirname(existing), "clip（未完成）.mp4")
        self.assertTrue(os.path.isfile(kept) and os.path.getsize(kept) > 0,
                        f"no partial output kept as clip（未完成）.mp4: {os.listdir(os.path.dirname(existing))}")
        self.assertEqual(vornel.column("output"), ["clip（未完成）.mp4"])
        self.assertEqual(vornel.column("状态"), ["已停止"])
        self.assertEqual([f for f in os.listdir(os.path.dirname(existing)) if f.endswith(".part")], [])


if __name__ == "__main__":
    h.main()
