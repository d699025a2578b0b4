// The command line: arguments and option values come back as the bytes that
// were given, also where they are not UTF-8 (a file name on Linux is bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/command_line.h"

namespace {

// One input of the suite: the same bytes go in twice, as an option's value and as a plain
// argument, and must come out of both unchanged.
struct BytesCase {
  // Becomes the last part of the test's name, where gtest takes only letters, digits and
  // underscores, and each name once.
  const char* name;
  std::string bytes;
};
// gtest finds this by its argument type and prints the name instead of a dump of the object.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class CommandLineBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(CommandLineBytes, ArgumentsAndValuesKeepTheirBytes) {
  const std::string& bytes = GetParam().bytes;
  TCommandLine commandLine("prog", "1.0", "Does things.");
  commandLine.AddOption("port", "A port.", "PORT");
  commandLine.AddArgument("FILE", "A file.", "[FILE]");
  std::string portOption = "--port=" + bytes;
  std::string file = bytes;
  std::string program = "prog";
  // The pointers lead into the strings above, which must therefore outlive the parse. Arguments
  // end at a zero byte, so no case can contain one.
  std::vector<char*> argv = {program.data(), portOption.data(), file.data()};
  ASSERT_EQ(commandLine.Parse(static_cast<int>(argv.size()), argv.data()),
            TCommandLine::TOutcome::Run);
  EXPECT_EQ(commandLine.Value("port"), bytes);
  // Stops here if the list is empty, as the next line reads its first entry. The program's name
  // and the option do not count as arguments.
  ASSERT_EQ(commandLine.Arguments().size(), 1u);
  EXPECT_EQ(commandLine.Arguments()[0], bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommandLineBytes,
    ::testing::Values(BytesCase{"Ascii", "/dev/ttyUSB0"}, BytesCase{"Utf8", "日本語/Müller 😀.HPG"},
                      BytesCase{"NotUtf8", "\xff\xfe.HPG"},
                      BytesCase{"Latin1", "/tmp/M\xfcller.HPG"},
                      BytesCase{"CutSequence", "a\xe6\x97"},
                      BytesCase{"Overlong", "\xc0\xaf\xe0\x80\xaf"},
                      BytesCase{"EncodedSurrogate", "\xed\xa0\x80\xed\xb2\x80"},
                      BytesCase{"BeyondUnicode", "\xf4\x90\x80\x80\xf8"},
                      BytesCase{"ContinuationAlone", "\x80x\xbf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, AnUnknownOptionIsNamedWithItsBytes) {
  TCommandLine commandLine("prog", "1.0", "Does things.");
  std::string program = "prog";
  // A hex escape runs on over every hex digit that follows; "r" is none, so this is the single
  // byte E4 and then "r".
  std::string option = "--b\xe4r";
  std::vector<char*> argv = {program.data(), option.data()};
  ASSERT_EQ(commandLine.Parse(2, argv.data()), TCommandLine::TOutcome::Error);
  EXPECT_NE(commandLine.ErrorText().find("b\xe4r"), std::string::npos) << commandLine.ErrorText();
}

}  // namespace
