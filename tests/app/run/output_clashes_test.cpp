// The start's clash check: outputs shared by two jobs, outputs over an input or its part file, names
// written differently, and the names the renaming must step around.
#include "app/run/output_clashes.h"

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"

namespace {

using app::run::ResolveOutputClashes;

TEST(OutputClashesTest, AClashingOutputTakesTheNextFreeNameOrStopsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs, outputs;  // names in the folder
    std::vector<std::string> renamedTo;        // the outputs after the check, without the overwrite choice
    std::vector<size_t> clashing;              // the jobs the check refuses with it
    const char* onDisk = nullptr;              // a file already in the folder
  } cases[] = {
      {"apart", {"a.avi", "b.avi"}, {"a.mp4", "b.mp4"}, {"a.mp4", "b.mp4"}, {}},
      {"one name twice", {"a.avi", "b.avi"}, {"same.mp4", "same.mp4"}, {"same.mp4", "same_1.mp4"}, {1}},
      {"over an input", {"in.avi"}, {"in.avi"}, {"in_1.avi"}, {0}},
      {"over a part file read as an input", {"x.avi.part"}, {"x.avi"}, {"x_1.avi"}, {0}},
      {"written differently", {"a.avi"}, {"o.mp4", "./o.mp4"}, {"o.mp4", "./o_1.mp4"}, {1}},
      {"around a file on disk", {"a.avi"}, {"s.mp4", "s.mp4"}, {"s.mp4", "s_2.mp4"}, {1}, "s_1.mp4"},
      {"around a later job's name",
       {"a.avi"},
       {"s.mp4", "s.mp4", "s_1.mp4"},
       {"s.mp4", "s_2.mp4", "s_1.mp4"},
       {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TempFolder dir;
    if (c.onDisk) dir.write(c.onDisk, "someone's file");
    std::vector<std::string> inputs;
    for (const std::string& input : c.inputs) inputs.push_back(dir.write(input, "media"));
    for (const bool overwrite : {false, true}) {
      std::vector<std::string> outputs;
      for (const std::string& output : c.outputs) outputs.push_back(dir / output);
      const app::run::TClashes clashes = ResolveOutputClashes(inputs, outputs, overwrite);
      std::vector<std::string> expected;
      for (size_t i = 0; i < c.outputs.size(); ++i)
        expected.push_back(dir / (overwrite ? c.outputs[i] : c.renamedTo[i]));
      EXPECT_EQ(outputs, expected) << "overwrite " << overwrite;
      EXPECT_EQ(overwrite ? clashes.Clashing : clashes.Renamed, c.clashing) << "overwrite " << overwrite;
      EXPECT_TRUE((overwrite ? clashes.Renamed : clashes.Clashing).empty());
    }
  }
}

}  // namespace
