// plotix-render on standard HP-GL: the dialect chosen, PNG sizes, later
// pages beside the output, SVG and PDF at real size with labels as text,
// a face the file chose alike in all three, and a file cut short.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/ink.h"
#include "tests/tools/render_tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A 100 x 50 mm frame with two labels 1 cm high (SI .5,1: cells of 7.5 mm).
const std::string Framed =
    "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;SI.5,1;"
    "PU800,800;LBRES BW\003;PU800,1400;LBSWEEP\003;";
// Three pages, one label each.
const std::string ThreePages =
    "IN;SP1;PU0,0;PD2000,1000;PU100,500;LBFIRST\003;PG;"
    "PU0,0;PD2000,1000;PU100,500;LBSECOND\003;PG;"
    "PU0,0;PD2000,1000;PU100,500;LBTHIRD\003;PG;";

using RenderStandard = RenderTool;

TEST_F(RenderStandard, AutoKeepsTheInstrumentsPlotsAndDrawsStandardFilesFitted) {
  for (const char* example : {"ANALYZER.HPG", "SWEEP.HPG", "WAVEFORM.HPG"}) {
    SCOPED_TRACE(example);
    ASSERT_EQ(0, Run({Examples + "/" + example, In("plain.png")})) << Errors;
    ASSERT_EQ(0, Run({"--dialect", "auto", Examples + "/" + example, In("auto.png")})) << Errors;
    EXPECT_EQ(ReadAll(In("plain.png")), ReadAll(In("auto.png")));
  }
  Folder.Write("framed.plt", Framed);
  struct Case {
    std::vector<std::string> options;
    unsigned width, height;
  };
  const std::vector<Case> cases = {
      {{}, 500, 500},  // the instrument's dialect, as the original
      {{"--dialect", "plotix"}, 500, 500},
      {{"--dialect", "auto"}, 1600, 800},
      {{"--dialect", "standard"}, 1600, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {In("framed.plt"), In("framed.png")});
    ASSERT_EQ(0, Run(arguments)) << Errors;
    const PngSize size = SizeOfPng(ReadAll(In("framed.png")));
    EXPECT_EQ(size.Width, c.width);
    EXPECT_EQ(size.Height, c.height);
  }
}

TEST_F(RenderStandard, PngSizeComesFromSizeOrTheLongerSideAndTheAspect) {
  Folder.Write("wide.plt", Framed);
  Folder.Write("tall.plt", "IN;SP1;PU0,0;PD1000,0,1000,4000;");
  struct Case {
    std::string input;
    std::vector<std::string> options;
    int status;
    unsigned width, height;
  };
  const std::vector<Case> cases = {
      {"wide.plt", {}, 0, 1600, 800},
      {"tall.plt", {}, 0, 400, 1600},
      {"wide.plt", {"--size", "800"}, 0, 800, 400},
      {"wide.plt", {"--size", "300x300"}, 0, 300, 300},
      {"wide.plt", {"--size=640X480"}, 0, 640, 480},
      {"wide.plt", {"--page"}, 0, 1600, 1152},  // the A4 page's P1/P2: 10000 x 7200
      {"wide.plt", {"--size", "0"}, 2, 0, 0},
      {"wide.plt", {"--size", "10x"}, 2, 0, 0},
      {"wide.plt", {"--size", "-5"}, 2, 0, 0},
      {"wide.plt", {"--size", "99999"}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    std::string label = c.input;
    for (const std::string& o : c.options) label += " " + o;
    SCOPED_TRACE(label);
    fs::remove(In("out.png"));
    std::vector<std::string> arguments = {"--dialect", "standard"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {In(c.input), In("out.png")});
    ASSERT_EQ(c.status, Run(arguments)) << Errors;
    if (c.status != 0) {
      EXPECT_NE(Errors.find("--size"), std::string::npos) << Errors;
      EXPECT_FALSE(fs::exists(In("out.png")));
      continue;
    }
    const PngSize size = SizeOfPng(ReadAll(In("out.png")));
    EXPECT_EQ(size.Width, c.width);
    EXPECT_EQ(size.Height, c.height);
  }
}

TEST_F(RenderStandard, AnUnknownDialectIsAUsageError) {
  Folder.Write("framed.plt", Framed);
  EXPECT_EQ(2, Run({"--dialect", "hpgl2", In("framed.plt"), In("out.png")}));
  EXPECT_NE(Errors.find("unknown dialect 'hpgl2'"), std::string::npos) << Errors;
  EXPECT_FALSE(fs::exists(In("out.png")));
}

TEST_F(RenderStandard, LaterPagesOfPngAndSvgAreWrittenBesideAndReported) {
  Folder.Write("three.plt", ThreePages);
  for (const std::string extension : {".png", ".svg"}) {
    SCOPED_TRACE(extension);
    ASSERT_EQ(0, Run({"--dialect", "standard", In("three.plt"), In("out" + extension)})) << Errors;
    for (const std::string name : {"out", "out-2", "out-3"}) {
      EXPECT_TRUE(fs::exists(In(name + extension))) << name;
    }
    EXPECT_FALSE(fs::exists(In("out-4" + extension)));
    for (const std::string page : {"2", "3"}) {
      EXPECT_NE(Errors.find("page " + page + " written as " + In("out-" + page + extension)),
                std::string::npos)
          << Errors;
    }
    if (extension == ".svg") {
      EXPECT_NE(ReadAll(In("out-2.svg")).find(">SECOND</text>"), std::string::npos);
      EXPECT_NE(ReadAll(In("out-3.svg")).find(">THIRD</text>"), std::string::npos);
    }
  }
}

TEST_F(RenderStandard, SvgIsAtRealSizeWithLabelsAsTextWhereTheyWereWritten) {
  Folder.Write("framed.plt", Framed);
  ASSERT_EQ(0, Run({"--dialect", "standard", In("framed.plt"), In("framed.svg")})) << Errors;
  const std::string svg = ReadAll(In("framed.svg"));
  // 100 x 50 mm and 2 mm round it.
  EXPECT_NE(svg.find("width=\"104mm\" height=\"54mm\""), std::string::npos) << svg.substr(0, 300);
  EXPECT_NE(svg.find(">RES BW</text>"), std::string::npos);
  EXPECT_NE(svg.find(">SWEEP</text>"), std::string::npos);

  // Drawn at 10 pixels per mm, the label RES BW has its 1 cm capitals on
  // the baseline 20 mm above the frame's bottom, from 20 mm right of its left.
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  ASSERT_TRUE(renderer.isValid());
  QImage image(1040, 540, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    renderer.render(&painter);
  }
  // Between the frame's lines and below the SWEEP label.
  const QRect area(100, 190, 840, 250);
  const Ink ink = FindInk(area.width(), area.height(), [&](int x, int y) {
    return Darkness(image.pixel(area.left() + x, area.top() + y));
  });
  ASSERT_FALSE(ink.Empty());
  EXPECT_NEAR(area.top() + ink.Bottom + 1, 540 - 20 - 200, 2);  // the baseline
  EXPECT_NEAR(ink.Height(), 100, 5);  // round letters (S) overshoot a little
  EXPECT_GE(area.left() + ink.Left, 220);
  EXPECT_LE(area.left() + ink.Left, 220 + 20);
  // Six cells of 7.5 mm, the last glyph a little short of its cell's end.
  EXPECT_NEAR(area.left() + ink.Right, 220 + 450, 20);
}

TEST_F(RenderStandard, PdfHasAPagePerPlotPageWithTheLabelsAsText) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
  Folder.Write("three.plt", ThreePages);
  ASSERT_EQ(0, Run({"--dialect", "standard", In("three.plt"), In("three.pdf")})) << Errors;
  EXPECT_FALSE(fs::exists(In("three-2.pdf")));
  const std::string info = Shell("pdfinfo " + Quote(In("three.pdf")));
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
  // 50 x 25 mm and 2 mm round it: 54 x 29 mm = 153.07 x 82.2 points.
  std::smatch size;
  ASSERT_TRUE(std::regex_search(info, size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")));
  EXPECT_NEAR(std::stod(size[1]), 54 / 25.4 * 72, 1);
  EXPECT_NEAR(std::stod(size[2]), 29 / 25.4 * 72, 1);
  const std::string text = Shell("pdftotext " + Quote(In("three.pdf")) + " -");
  for (const char* label : {"FIRST", "SECOND", "THIRD"}) {
    EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
  }
}

// Where a label lies across the frame round it, as fractions of the
// frame's inside: the frame is the outermost ink, the label the ink within.
struct LabelInFrame {
  double left = 0, right = 0, baseline = 0;
};

LabelInFrame FindLabelInFrame(const QImage& image) {
  const Ink all = FindInk(image.width(), image.height(),
                          [&](int x, int y) { return Darkness(image.pixel(x, y)); });
  const int inset = all.Width() / 50;  // past the frame's lines (0.35 mm)
  const QRect inside(all.Left + inset, all.Top + inset, all.Width() - 2 * inset,
                     all.Height() - 2 * inset);
  const Ink label = FindInk(inside.width(), inside.height(), [&](int x, int y) {
    return Darkness(image.pixel(inside.left() + x, inside.top() + y));
  });
  const double width = all.Width(), height = all.Height();
  return {(inside.left() + label.Left - all.Left) / width,
          (inside.left() + label.Right + 1 - all.Left) / width,
          (all.Bottom - (inside.top() + label.Bottom)) / height};
}

// Univers, proportional, 30 points, Roman-8, centred on the frame's middle
// (LO 4): the face's own advances place it, and every output has the same
// face, so the label lies alike across the frame in PNG, SVG and PDF. In
// the plotter's cells it would span 0.87 of the frame; in Univers's (Liberation
// Sans's) advances about 0.57.
TEST_F(RenderStandard, AFaceTheFileChoseIsDrawnAlikeInPngSvgAndPdf) {
  if (!HaveTool("pdftoppm") || !HaveTool("pdffonts") || !HaveTool("pdftotext"))
    GTEST_SKIP() << "poppler-utils missing";
  Folder.Write("title.plt",
               "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;SD1,277,2,1,4,30,7,4148;"
               "PU2000,1000;LO4;LBHIIIH \xF6 HIH\003;");
  for (const char* extension : {".png", ".svg", ".pdf"})
    ASSERT_EQ(0,
              Run({"--dialect", "standard", In("title.plt"), In(std::string("title") + extension)}))
        << Errors;
  // The text is the label's, 0xF6 Roman-8's long dash, in the face chosen.
  const std::string svg = ReadAll(In("title.svg"));
  EXPECT_NE(svg.find("HIIIH \u2014 HIH</text>"), std::string::npos);
  EXPECT_NE(svg.find("font-family=\"Liberation Sans\""), std::string::npos);
  EXPECT_NE(Shell("pdftotext " + Quote(In("title.pdf")) + " -").find("HIIIH \u2014 HIH"),
            std::string::npos);
  EXPECT_NE(Shell("pdffonts " + Quote(In("title.pdf"))).find("LiberationSans"), std::string::npos);

  QImage png(QString::fromStdString(In("title.png")));
  ASSERT_FALSE(png.isNull());
  // The SVG and the PDF at 10 pixels per mm (104 x 54 mm).
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  ASSERT_TRUE(renderer.isValid());
  QImage fromSvg(1040, 540, QImage::Format_RGB32);
  fromSvg.fill(Qt::white);
  {
    QPainter painter(&fromSvg);
    renderer.render(&painter);
  }
  ASSERT_EQ(0, std::system(("pdftoppm -png -r 254 -singlefile " + Quote(In("title.pdf")) + " " +
                            Quote(In("from-pdf")))
                               .c_str()));
  QImage fromPdf(QString::fromStdString(In("from-pdf.png")));
  ASSERT_FALSE(fromPdf.isNull());

  const LabelInFrame inPng = FindLabelInFrame(png);
  EXPECT_NEAR((inPng.left + inPng.right) / 2, 0.5, 0.01);
  EXPECT_NEAR(inPng.right - inPng.left, 0.57, 0.03);
  EXPECT_NEAR(inPng.baseline, 0.5, 0.01);
  const struct {
    const char* name;
    const QImage& image;
  } others[] = {{"SVG", fromSvg}, {"PDF", fromPdf}};
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    const LabelInFrame in = FindLabelInFrame(other.image);
    EXPECT_NEAR(in.left, inPng.left, 0.006);
    EXPECT_NEAR(in.right, inPng.right, 0.006);
    EXPECT_NEAR(in.baseline, inPng.baseline, 0.01);
  }
}

TEST_F(RenderStandard, AFileCutShortKeepsWhatCameBeforeAndExitsOne) {
  Folder.Write("cut.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000;PU500,500;LBNEVER END");
  for (const std::string extension : {".png", ".svg", ".pdf"}) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(1, Run({"--dialect", "standard", In("cut.plt"), In("cut" + extension)}));
    EXPECT_NE(Errors.find("Read beyond end of file"), std::string::npos) << Errors;
    ASSERT_TRUE(fs::exists(In("cut" + extension)));
  }
  const QImage png(QString::fromStdString(In("cut.png")));
  ASSERT_FALSE(png.isNull());
  const Ink ink =
      FindInk(png.width(), png.height(), [&](int x, int y) { return Darkness(png.pixel(x, y)); });
  // The two lines, fitted: the picture is inked from side to side.
  EXPECT_GT(ink.Width(), png.width() * 9 / 10);
  EXPECT_GT(ink.Height(), png.height() * 9 / 10);
}

// Without --dialect a file that plainly is standard HP-GL is drawn in the
// instrument's dialect as before, and one note a run says how to draw it
// otherwise; the exit status stays what the drawing gives.
TEST_F(RenderStandard, APlainlyStandardFileInTheInstrumentsDialectGetsOneNoteARun) {
  Folder.Write("framed.plt", Framed);
  Folder.Write("again.plt", Framed);
  Folder.Write("cut.plt", "IN;SC0,100,0,100;SP1;PU0,0;PD100,100;LBUNFINISHED");
  const std::string note = "looks like standard HP-GL";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::size_t notes;
    bool pointsToStandard;
  };
  const std::vector<Case> cases = {
      {{In("framed.plt"), In("framed.png")}, 0, 1, false},
      {{"--out-dir", In("out"), In("framed.plt"), In("again.plt")}, 0, 1, false},
      {{"--dialect", "plotix", In("framed.plt"), In("framed.png")}, 0, 0, false},
      {{"--dialect", "auto", In("framed.plt"), In("framed.png")}, 0, 0, false},
      {{Examples + "/ANALYZER.HPG", In("analyzer.png")}, 0, 0, false},
      {{In("cut.plt"), In("cut.png")}, 1, 1, true},
  };
  fs::create_directories(In("out"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(c.status, Run(c.arguments)) << Errors;
    std::size_t notes = 0;
    for (std::size_t at = Errors.find(note); at != std::string::npos; at = Errors.find(note, at + 1)) ++notes;
    EXPECT_EQ(notes, c.notes) << Errors;
    EXPECT_EQ(Errors.find("--dialect standard draws it so") != std::string::npos, c.pointsToStandard)
        << Errors;
  }
}

// Options that would change nothing are refused before anything is drawn,
// with a reason.
TEST_F(RenderStandard, OptionsThatWouldDoNothingAreUsageErrors) {
  Folder.Write("framed.plt", Framed);
  fs::create_directory(In("dir"));
  struct Case {
    std::vector<std::string> arguments;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {{"--size", "800", In("framed.plt"), In("out.png")}, "--size acts on standard HP-GL only"},
      {{"--dialect", "plotix", "--page", In("framed.plt"), In("out.png")},
       "--page acts on standard HP-GL only"},
      {{"--dialect", "standard", "--size", "800", In("framed.plt"), In("out.svg")},
       "an SVG keeps the plot's real size"},
      {{"--dialect", "auto", "--size", "800", In("framed.plt"), In("out.pdf")},
       "a PDF keeps the plot's real size"},
      {{"--dialect", "standard", "--size", "800", "--format", "svg", "--out-dir", In("dir"),
        In("framed.plt")},
       "an SVG keeps"},
      {{"--dialect", "standard", "--printer", "--size", "800", In("framed.plt"), In("out.png")},
       "a printed page is drawn at 360 dots per inch"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& a : c.arguments) label += a + " ";
    SCOPED_TRACE(label);
    EXPECT_EQ(2, Run(c.arguments));
    EXPECT_NE(Errors.find(c.reason), std::string::npos) << Errors;
    for (const char* name : {"out.png", "out.svg", "out.pdf", "dir/framed.svg"}) {
      EXPECT_FALSE(fs::exists(In(name))) << name;
    }
  }
  // Where they act they are taken: --page with the printer and with SVG.
  EXPECT_EQ(0, Run({"--dialect", "standard", "--page", In("framed.plt"), In("out.svg")})) << Errors;
  EXPECT_EQ(0, Run({"--dialect", "auto", "--page", "--printer", In("framed.plt"), In("out.pdf")}))
      << Errors;
}

// Coordinates far beyond any paper: the page keeps within 200 inches
// (14,400 pt) a side, the whole drawing scaled down into it, and a note
// says so without failing the file.
TEST_F(RenderStandard, PagesTooLargeForViewersAreScaledDownToFitAndTold) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Folder.Write("far.plt", "IN;SP1;PA0,0;PD999999999999999999999,1;");
  Folder.Write("paper.plt", "IN;PS4000000,4000000;SP1;PA0,0;PD1000,1000;");
  Folder.Write("a4.plt", Framed);
  struct Case {
    const char* input;
    std::vector<std::string> options;
    const char* scale;  // nullptr: real size, no note
  };
  const std::vector<Case> cases = {
      {"far.plt", {}, "1:4921"},            // 1e9 units (25 km) and the margin
      {"paper.plt", {"--page"}, "1:19.7"},  // the P1/P2 page, 100 m a side
      {"a4.plt", {}, nullptr},
  };
  for (const Case& c : cases) {
    for (const std::string extension : {".svg", ".pdf"}) {
      SCOPED_TRACE(c.input + extension);
      std::vector<std::string> arguments = {"--dialect", "standard"};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      arguments.insert(arguments.end(), {In(c.input), In("out" + extension)});
      ASSERT_EQ(0, Run(arguments)) << Errors;
      double width = 0, height = 0;  // points
      if (extension == ".pdf") {
        std::smatch m;
        const std::string info = Shell("pdfinfo " + Quote(In("out.pdf")));
        ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size: +([0-9.]+) x ([0-9.]+))")));
        width = std::stod(m[1]);
        height = std::stod(m[2]);
      } else {
        std::smatch m;
        const std::string svg = ReadAll(In("out.svg"));
        ASSERT_TRUE(
            std::regex_search(svg, m, std::regex(R"(width="([0-9.]+)mm" height="([0-9.]+)mm")")));
        width = std::stod(m[1]) / 25.4 * 72;
        height = std::stod(m[2]) / 25.4 * 72;
      }
      if (c.scale == nullptr) {
        EXPECT_NEAR(width, (4000 + 160) * 0.025 / 25.4 * 72, 1);  // real size
        // No note (a sanitizer's report of its suppressions may stand there).
        EXPECT_EQ(Errors.find("smaller than real size"), std::string::npos) << Errors;
        continue;
      }
      EXPECT_LE(std::max(width, height), 14400.5);
      EXPECT_GE(std::max(width, height), 14399);
      EXPECT_NE(Errors.find(std::string("page 1 (") + c.scale + ") drawn smaller than real size"),
                std::string::npos)
          << Errors;
    }
  }
  // The far line reaches the page's right edge: scaled, not cut.
  ASSERT_EQ(0, Run({"--dialect", "standard", In("far.plt"), In("far.svg")})) << Errors;
  std::smatch m;
  const std::string svg = ReadAll(In("far.svg"));
  ASSERT_TRUE(
      std::regex_search(svg, m, std::regex(R"(points="[0-9.e+-]+,[0-9.e+-]+ ([0-9.e+]+),)")))
      << svg;
  EXPECT_NEAR(std::stod(m[1]), 203200, 2);  // 200 inches of plotter units
}

}  // namespace
