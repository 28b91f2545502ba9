"""The job list as a batch file: 文件 → 导出任务列表… writes it, vornel-cli converts it, and 导入任务列表… in
another window brings the same rows back."""
import json
import os
import subprocess

import harness as h


class BatchFiles(h.DesktopTest):

    def test_exported_list_runs_in_vornel_cli_and_comes_back_in_another_window(self):
        clips = [self.clip("a.mp4"), self.clip("b.mp4")]
        vornel = self.vornel(*clips)
        vornel.wait_rows(2)
        outputs = vornel.column("output")
        folder = vornel.output_folder()
        batch = os.path.join(self.media, "jobs.json")
        vornel.menu("文件", "导出任务列表…")
        vornel.answer_file_dialog(vornel.file_dialog("导出任务列表"), batch)
        h.wait_until(lambda: os.path.exists(batch), 10, "the batch file")
        with open(batch, encoding="utf-8") as f:
            written = json.load(f)
        self.assertEqual(written["version"], 1)
        self.assertEqual([job["input"] for job in written["jobs"]], clips)
        self.assertEqual({job["output_folder"] for job in written["jobs"]}, {folder})
        vornel.quit()

        other = self.vornel(home=self.fresh_home("other"))
        other.menu("文件", "导入任务列表…")
        other.answer_file_dialog(other.file_dialog("导入任务列表"), batch)
        self.assertEqual(other.wait_rows(2), [(c,) for c in clips])
        self.assertEqual(other.column("output"), outputs)
        self.assertEqual(other.output_folder(), folder)
        self.assertTrue(other.no_box("提示"), "a box after a clean import")
        other.quit()

        run = subprocess.run([h.PROGRAMS["cli"], "batch", "run", batch], capture_output=True, text=True,
                             timeout=240)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        for name in outputs:
            path = os.path.join(folder, name)
            facts = h.probe(path)
            self.assertIsNotNone(facts, path)
            self.assertGreater(facts["duration"], 1.5, path)


if __name__ == "__main__":
    h.main()
