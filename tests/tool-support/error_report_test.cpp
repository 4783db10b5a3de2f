// The error report: message, and causes indented or numbered.
#include "tool-support/error_report.hpp"

#include <gtest/gtest.h>

namespace quillfen::tool {
namespace {

TEST(ErrorReportTest, MessageAloneWithoutCauses) {
  // With no causes, only the single "Error:" line and its newline are produced, without a blank
  // line or a "Caused by:" heading.
  EXPECT_EQ(format_error_report({"contact sheet too large", {}}), "Error: contact sheet too large\n");
}

TEST(ErrorReportTest, OneCauseIsIndentedByFourSpaces) {
  // A lone cause gets no index, only the blank line, the heading and a four-space indent.
  EXPECT_EQ(format_error_report({"parse hex landblock", {"invalid digit found in string"}}),
            "Error: parse hex landblock\n\nCaused by:\n    invalid digit found in string\n");
}

TEST(ErrorReportTest, SeveralCausesAreNumberedInFiveColumns) {
  // With two or more causes, each is numbered from 0 after the indent.
  EXPECT_EQ(format_error_report({"Binary read error: x", {"x (While parsing field 'magic' in DatHeader)", "x"}}),
            "Error: Binary read error: x\n\nCaused by:\n"
            "    0: x (While parsing field 'magic' in DatHeader)\n    1: x\n");
}

TEST(ErrorReportTest, DatErrorsKeepTheirCauseChain) {
  // The NotFound id 0x2F appears as eight uppercase hex digits, and this error carries no causes.
  const auto run_error = to_run_error(dat::DatError(dat::dat_error::NotFound{0x2F}));
  EXPECT_EQ(run_error, (RunError{"File ID 0000002F not found in provider", {}}));
}

}  // namespace
}  // namespace quillfen::tool
