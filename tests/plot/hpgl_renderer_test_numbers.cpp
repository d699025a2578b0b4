// Coordinate pairs out of a PA text, the digit test, and the two mappings from
// plot units to canvas units.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/plot/hpgl_renderer_test_support.h"

namespace {

// One PA text with the pairs that come out of it before reading stops. Pairs read before a
// conversion error still count, so Pairs may be filled when Then is ConvertError.
struct PairsCase {
  std::string Text;
  std::vector<std::pair<std::int32_t, std::int32_t>> Pairs;
  Outcome Then;  // Ends (a false result) or ConvertError
};

// GoogleTest prints a failing parameter through this operator, which it finds because it sits in
// the type's own namespace.
std::ostream& operator<<(std::ostream& out, const PairsCase& c) {
  return out << "'" << c.Text << "'";
}

// A field with a non-digit in it reads as 0, so "-10,20" gives (0,20), while an empty field or one
// above 2147483647 raises. A single byte left over ends the reading quietly, but two or more must
// form a pair: "10,20,3" ends after (10,20), "10,20,30" raises after it.
const std::vector<PairsCase> PairsCases = {
    {"10,20", {{10, 20}}, Outcome::Ends},
    {"10,20,30,40", {{10, 20}, {30, 40}}, Outcome::Ends},
    {"10,20,", {{10, 20}}, Outcome::Ends},
    {"10,20,3", {{10, 20}}, Outcome::Ends},
    {"10,20,30", {{10, 20}}, Outcome::ConvertError},
    {"1", {}, Outcome::Ends},
    {"10", {}, Outcome::ConvertError},
    {"10,", {}, Outcome::ConvertError},
    {"10,,20", {}, Outcome::ConvertError},
    {",5", {}, Outcome::ConvertError},
    {"-10,20", {{0, 20}}, Outcome::Ends},
    {"+10,20", {{0, 20}}, Outcome::Ends},
    {"10.5,20", {{0, 20}}, Outcome::Ends},
    {"10, 20", {{10, 0}}, Outcome::Ends},
    {"a,b", {{0, 0}}, Outcome::Ends},
    {"", {}, Outcome::Ends},
    {"1,2", {{1, 2}}, Outcome::Ends},
    {"1,2,3,4,5", {{1, 2}, {3, 4}}, Outcome::Ends},
    {"0000000000000000000042,7", {{42, 7}}, Outcome::Ends},
    {"2147483647,0", {{2147483647, 0}}, Outcome::Ends},
    {"0,2147483648", {}, Outcome::ConvertError},
    {"99999999999999999999999,1", {}, Outcome::ConvertError},
    {"1,2,x,4", {{1, 2}, {0, 4}}, Outcome::Ends},
};

class NumberPairs : public ::testing::TestWithParam<PairsCase> {};

TEST_P(NumberPairs, ReadsEveryPairThenStopsOrRaises) {
  const PairsCase& c = GetParam();
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  // Positions count from 1, and each successful call moves this one on to the next pair.
  std::int32_t position = 1;
  std::int32_t x = -1;
  std::int32_t y = -1;
  Outcome then = Outcome::Ends;
  try {
    while (ReadNumberPair(c.Text, position, x, y)) pairs.emplace_back(x, y);
  } catch (const EConvertError&) {
    then = Outcome::ConvertError;
  }
  EXPECT_EQ(c.Pairs, pairs);
  EXPECT_STREQ(OutcomeName(c.Then), OutcomeName(then));
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberPairs, ::testing::ValuesIn(PairsCases));

struct PositionCase {
  std::string Text;
  std::int32_t Start;
  bool Found;
  std::int32_t X, Y, Next;  // when not found: the values that must stay
};

std::ostream& operator<<(std::ostream& out, const PositionCase& c) {
  return out << "'" << c.Text << "' from " << c.Start;
}

// Next is one past the comma after the pair, even where no comma follows: "5,6" has 3 bytes and
// leaves 5. A start of 0 reads like a start of 1.
const std::vector<PositionCase> PositionCases = {
    {"10,20,30,40", 1, true, 10, 20, 7},
    {"10,20,30,40", 7, true, 30, 40, 13},  // past the end: length + 2
    {"10,20,", 1, true, 10, 20, 7},
    {"10,20", 5, false, -7, -8, 5},  // one byte left
    {"10,20", 6, false, -7, -8, 6},
    {"10,20", 2, true, 0, 20, 7},  // "0" is a field of its own from there
    {"5,6", 0, true, 5, 6, 5},
};

class PairPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PairPosition, MovesPastThePairOrChangesNothing) {
  const PositionCase& c = GetParam();
  std::int32_t position = c.Start;
  // Values that no case reads, different from each other, so a write on the false path or a swap
  // of x and y shows.
  std::int32_t x = -7;
  std::int32_t y = -8;
  EXPECT_EQ(c.Found, ReadNumberPair(c.Text, position, x, y));
  EXPECT_EQ(c.X, x);
  EXPECT_EQ(c.Y, y);
  EXPECT_EQ(c.Next, position);
}

INSTANTIATE_TEST_SUITE_P(Texts, PairPosition, ::testing::ValuesIn(PositionCases));

// The empty text counts as digits. "/" and ":" are the ASCII neighbours of "0" and "9", and the
// text with a NUL has length 2, so a test that stops at the NUL would wrongly accept it.
TEST(IsDigits, AcceptsOnlyDecimalDigits) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},       {"0123456789", true}, {"7", true},     {"12a", false},
      {"-1", false},    {" 1", false},        {"1 ", false},   {"/", false},
      {":", false},     {"1.5", false},       {"\xb1", false}, {std::string("1\0", 2), false},
  };
  for (const auto& [text, digits] : cases) {
    EXPECT_EQ(digits, IsDigits(text)) << "'" << text << "'";
  }
}

struct MappingCase {
  bool ToScreen;
  std::int32_t X, Y;
  TPoint Expected;
};

std::ostream& operator<<(std::ostream& out, const MappingCase& c) {
  return out << (c.ToScreen ? "screen " : "printer ") << c.X << "," << c.Y;
}

constexpr std::int32_t Largest = 2147483647;

// The screen expects x = (X - 300) / 6 and y = 300 - Y / 5, the printer x = X * 0.8 - 100 and y =
// 1600 - Y. Fractions of x round down, not towards zero: screen X 299 gives -1, printer X 124
// gives -0.8 and so -1.
const std::vector<MappingCase> MappingCases = {
    {true, 3300, 0, {500, 300}},
    {true, 300, 1500, {0, 0}},
    {true, 305, 0, {0, 300}},
    {true, 299, 0, {-1, 300}},
    {true, 306, 4, {1, 300}},
    {true, 306, 5, {1, 299}},
    {true, 0, 0, {-50, 300}},
    {true, Largest, Largest, {357913891, -429496429}},
    {false, 3300, 0, {2540, 1600}},
    {false, 300, 1500, {140, 100}},
    {false, 126, 0, {0, 1600}},
    {false, 124, 1600, {-1, 0}},
    {false, 125, 1601, {0, -1}},
    {false, 0, 0, {-100, 1600}},
    {false, Largest, Largest, {1717986817, -2147482047}},
};

// RendererTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Mapping : public RendererTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(Mapping, MovesToTheMappedPoint) {
  const MappingCase& c = GetParam();
  const std::string plot = "PU;PA" + std::to_string(c.X) + "," + std::to_string(c.Y) + ";";
  RecordingCanvas canvas;
  ASSERT_EQ(Outcome::Ends, DrawAndCatch(Folder.Write("map.HPG", plot), &canvas, c.ToScreen));
  // The pen is up, so the PA leaves one move and no line; the assertion also guards the indexing
  // below.
  ASSERT_EQ(1u, canvas.Ops.size());
  EXPECT_EQ(DrawOp::Move, canvas.Ops[0].What);
  EXPECT_EQ(c.Expected, canvas.Ops[0].To);
}

INSTANTIATE_TEST_SUITE_P(Points, Mapping, ::testing::ValuesIn(MappingCases));

}  // namespace
