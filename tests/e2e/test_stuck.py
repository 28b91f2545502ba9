"""A conversion stuck inside an encoder call (held there on purpose through VORNEL_TEST_BLOCK_ENCODER, as
damaged inputs once held the AV1 encoder): 停止 and the close button still end it at once, and the output
folder is left in order."""
import os
import time

import harness as h


class StuckConversion(h.DesktopTest):

    def start_stuck(self):
        marker = os.path.join(self.tmp, "held")
        vornel = self.vornel(self.clip("a.mp4", seconds=4), env={"VORNEL_TEST_BLOCK_ENCODER": marker})
        vornel.wait_rows(1)
        folder = vornel.output_folder()
        output = vornel.column("output")[0]
        vornel.click("开始")
        h.wait_until(lambda: os.path.exists(marker), 60, "the encoder call held")
        return vornel, folder, output

    def check_folder(self, folder, output):
        names = os.listdir(folder)
        self.assertEqual([n for n in names if n.endswith(".part")], [], names)
        self.assertNotIn(output, names)

    def test_stop(self):
        vornel, folder, output = self.start_stuck()
        asked = time.monotonic()
        vornel.click("停止")
        vornel.wait_run_over(10)
        took = time.monotonic() - asked
        print(f"run over {took:.2f} s after 停止", flush=True)
        self.assertLess(took, 3)  # 2 s promised, and the test's own looks over the accessibility bus
        self.assertIn(vornel.column("state"), (["失败"], ["已停止"]))
        self.check_folder(folder, output)

    def test_close(self):
        vornel, folder, output = self.start_stuck()
        vornel.menu("文件", "退出")
        box, _ = vornel.message_box("提示")
        asked = time.monotonic()
        vornel.answer(box, "停止并退出")
        vornel.wait_exit(10)
        took = time.monotonic() - asked
        print(f"exit {took:.2f} s after 停止并退出", flush=True)
        self.assertLess(took, 3)  # 2 s promised, and the test's own looks over the accessibility bus
        self.check_folder(folder, output)


if __name__ == "__main__":
    h.main()
