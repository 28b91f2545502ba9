"""Parts of the window a person works with: the order of 添加多个文件, the live preview inside the main
window, and choosers whose lists open whole or scroll visibly."""
import os

import harness as h


class AddSeveralFiles(h.DesktopTest):

    def test_the_files_join_in_the_order_the_dialog_shows(self):
        names = ["clip10.mp4", "clip2.mp4", "Clip3.mp4", "clip1.mp4"]
        for name in names:
            self.clip(name, seconds=1)
        shown = ["clip1.mp4", "clip2.mp4", "Clip3.mp4", "clip10.mp4"]  # by name, numbers as numbers
        for picked in (names, list(reversed(names)), shown):  # whatever order they were picked in
            with self.subTest(picked=picked):
                vornel = self.vornel(home=self.fresh_home("-".join(picked)))
                vornel.menu("文件", "添加多个文件")
                vornel.answer_file_dialog(vornel.file_dialog(), *picked, folder=self.media)
                rows = vornel.wait_rows(len(names), timeout=60)
                self.assertEqual([os.path.basename(r[0]) for r in rows], shown)
                self.assertEqual(vornel.column("output"), [n.replace(".mp4", ".avi") for n in shown])
                vornel.stop()


class LivePreview(h.DesktopTest):

    def visible_windows(self, vornel):
        return set(h.xdotool(self.desktop, "search", "--onlyvisible", "--pid", vornel.process.pid, "",
                             check=False).split())

    def test_the_pictures_show_in_the_main_windows_preview_pane(self):
        h.write_ini(self.home.option_ini, {"Options": {"Show_Preview": "1", "Thread_Count": "2"}})
        clips = [self.clip(name, seconds=10, size="640x360") for name in ("first.mp4", "second.mp4")]
        vornel = self.vornel(*clips)
        vornel.wait_rows(2)
        for row in range(2):  # H.264 takes a while: time to watch both pictures
            vornel.choose_preset(row, "MKV视频", r"^HD高清MKV")
        windows = self.visible_windows(vornel)
        vornel.click("开始")
        pane = vornel.find(name="实时预览", showing=True, timeout=60)
        # Inside the main window, where the preview pane is, and no window of its own.
        x, y, w, hgt = h.extents(pane)
        wx, wy, ww, wh = h.extents(vornel.window())
        self.assertTrue(w > 0 and hgt > 0, (x, y, w, hgt))
        self.assertTrue(wx <= x and wy <= y and x + w <= wx + ww and y + hgt <= wy + wh,
                        f"pane {(x, y, w, hgt)} outside the window {(wx, wy, ww, wh)}")
        panel = vornel.find(name="视频预览")
        px, py, pw, ph = h.extents(panel)
        self.assertTrue(px <= x and py <= y and x + w <= px + pw and y + hgt <= py + ph, "not in 视频预览")
        # Both jobs convert at once: the pane says it shows two.
        h.wait_until(lambda: h.atspi() and pane.description, 60, "two jobs in the pane",
                     until=lambda d: isinstance(d, str) and d.startswith("2 个任务"))
        self.assertEqual(self.visible_windows(vornel), windows, "a window opened for the preview")
        vornel.wait_run_over(240)
        h.wait_until(lambda: not h.is_showing(pane), 20, "the pane gone after the run")
        self.assertEqual(vornel.progress(), [100, 100])


class Choosers(h.DesktopTest):

    def open_list(self, vornel, combo):
        action = combo.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("ShowMenu") if "ShowMenu" in names else 0)
        return h.wait_until(lambda: next((n for n in h.walk(combo) if h.role_of(n) == "list"
                                          and h.is_showing(n)), None), 10, "the chooser's list open")

    def items(self, combo):
        return [n for n in h.walk(combo) if h.role_of(n) == "list item"]

    def whole_in(self, node, box):
        x, y, w, hgt = h.extents(node)
        bx, by, bw, bh = box
        return bx <= x and by <= y and x + w <= bx + bw and y + hgt <= by + bh

    def test_the_category_list_scrolls_to_the_last_categories(self):
        vornel = self.vornel()
        combo = vornel.chooser("输出格式：")
        items = self.items(combo)
        self.assertEqual(len(items), 30)
        self.assertTrue(h.name_of(items[-1]).startswith("高品质音频"), h.name_of(items[-1]))
        lst = self.open_list(vornel, combo)
        box = h.extents(lst)
        # Qt gives a list's scroll bar no accessible node: its place shows it, a strip at the right
        # of the list that the entries leave free.
        ix, _, iw, _ = h.extents(items[0])
        scroll_bar_room = box[0] + box[2] - (ix + iw)
        shown = [i for i in items if h.is_showing(i) and self.whole_in(i, box)]
        self.assertTrue(len(shown) == len(items) or scroll_bar_room >= 8,
                        f"{len(shown)} of {len(items)} entries shown and no scroll bar "
                        f"({scroll_bar_room} px beside the entries)")
        vornel.keys("End")  # the list scrolls to its last entry
        h.wait_until(lambda: h.is_showing(items[-1]) and self.whole_in(items[-1], h.extents(lst)), 10,
                     "高品质音频 in view")
        for item in items:  # every entry in view is whole
            if h.is_showing(item):
                x, y, w, hgt = h.extents(item)
                bx, by, bw, bh = h.extents(lst)
                if by <= y + hgt // 2 <= by + bh:
                    self.assertTrue(self.whole_in(item, (bx, by, bw, bh)), h.name_of(item))
        vornel.keys("Return")
        h.wait_until(lambda: h.name_of(combo), 10, "高品质音频 chosen",
                     until=lambda name: name.startswith("高品质音频"))

    def test_the_quality_list_opens_whole(self):
        vornel = self.vornel()
        vornel.choose(vornel.chooser("输出格式："), "^高效视频")
        vornel.choose(vornel.preset_chooser(), r"H\.?265")
        combo = vornel.chooser("视频比特率：")
        items = self.items(combo)
        self.assertGreaterEqual(len(items), 3)
        lst = self.open_list(vornel, combo)
        box = h.extents(lst)
        for item in items:
            self.assertTrue(h.is_showing(item), h.name_of(item))
            self.assertTrue(self.whole_in(item, box), f"{h.name_of(item)} {h.extents(item)} in {box}")
        vornel.keys("Escape")


if __name__ == "__main__":
    h.main()
