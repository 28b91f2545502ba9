#pragma once
#include <gtest/gtest.h>

#include "media/ffmpeg_loader.h"

namespace testsupport {

// Loads the libraries of a set through the process loader; fails the calling test with the loader's
// message when that is not possible. Use as ASSERT_TRUE(testsupport::LoadLibraries(...)).
bool LoadLibraries(media::TLibraries libs = media::kPlayerLibraries);

// The fixtures of the tests that convert: the converter's libraries are loaded before each test.
template <class TBase>
class WithConverterLibraries : public TBase {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadLibraries(media::kConverterLibraries)); }
};
using ConverterLibrariesTest = WithConverterLibraries<testing::Test>;
template <class TParam>
using ConverterLibrariesParamTest = WithConverterLibraries<testing::TestWithParam<TParam>>;

}  // namespace testsupport
