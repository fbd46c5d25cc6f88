/*
 * Checks how message boxes are answered without a user. The default answer comes from the box's
 * flags; the terminal service uses answers given in advance, falls back on that default and prints
 * each exchange; the recording service keeps the calls for a test to inspect.
 */
#include "runtime/msgbox.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(MessageBoxes, DefaultAnswerFollowsTheFlags) {
  EXPECT_EQ(rt::defaultAnswer(rt::mb::OKOnly), rt::mb::OK);
  EXPECT_EQ(rt::defaultAnswer(rt::mb::YesNo | rt::mb::Question), rt::mb::Yes);
  EXPECT_EQ(rt::defaultAnswer(rt::mb::YesNo | rt::mb::DefaultButton2), rt::mb::No);
  EXPECT_EQ(rt::defaultAnswer(rt::mb::YesNoCancel | rt::mb::DefaultButton3), rt::mb::Cancel);
  // A default button that the box does not have falls back to its first.
  EXPECT_EQ(rt::defaultAnswer(rt::mb::OKOnly | rt::mb::DefaultButton3), rt::mb::OK);
}

TEST(MessageBoxes, TerminalTakesGivenAnswersAndNeverWaits) {
  std::ostringstream out;
  rt::TerminalMessageBoxes boxes(out, {rt::mb::No, rt::mb::Retry});
  EXPECT_EQ(boxes.show({"Replace it?", rt::mb::YesNo, "Title"}), rt::mb::No);
  // An answer the box does not offer gives its default.
  EXPECT_EQ(boxes.show({"Again?", rt::mb::YesNo, "Title"}), rt::mb::Yes);
  // None left: the default.
  EXPECT_EQ(boxes.show({"Done", rt::mb::OKOnly, ""}), rt::mb::OK);
  EXPECT_NE(out.str().find("[Title]\nReplace it?\n(yes/no) -> no\n"), std::string::npos);
  // An empty title is replaced by the standard caption, and a box with one button prints no line
  // of choices.
  EXPECT_NE(out.str().find("[Kestrin for Finale]\nDone\n"), std::string::npos);
  // Lines end in LF on a terminal; a byte of a file the text quotes is escaped.
  std::ostringstream quoted;
  rt::TerminalMessageBoxes(quoted, {}).show({"Error in XML file:\r\nLine 1: \x1B[31mPK\x03", rt::mb::OKOnly, "T"});
  EXPECT_EQ(quoted.str(), "[T]\nError in XML file:\nLine 1: \\x1B[31mPK\\x03\n");
}

TEST(MessageBoxes, RecordingServiceIsTheOneInForce) {
  auto rec = std::make_shared<rt::RecordingMessageBoxes>();
  // msgBox takes no service argument and uses the one set here, so the test takes its recorder out
  // again at the end.
  rt::setMessageBoxService(rec);
  rec->queueAnswer(rt::mb::Cancel);
  EXPECT_EQ(rt::msgBox("Go on?", rt::mb::OKCancel), rt::mb::Cancel);
  ASSERT_EQ(rec->calls().size(), 1u);
  EXPECT_EQ(rec->calls()[0].caption, "Kestrin for Finale");
  rt::setMessageBoxService(nullptr);
}

}  // namespace
