#include "rip_draw.h"

#include <gtest/gtest.h>

namespace quorvane::preview {
namespace {

TEST(RipDraw, EmptySceneIsBlackOnTheEgaScreen) {
  std::vector<std::string> problems;
  const RipFonts fonts = RipFonts::Load(problems);
  const RipPicture picture = DrawRip("", fonts, "EMPTY.RIP", problems);
  ASSERT_EQ(picture.pixels.size(), 640u * 350u);
  EXPECT_EQ(picture.At(639, 349), 0);
  EXPECT_EQ(picture.palette[15], 0xFFFFFFu);
}

}  // namespace
}  // namespace quorvane::preview
