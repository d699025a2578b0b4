// plotix-render's output files: the format from the extension, SVG with the
// PNG's geometry, standard output, and files that are never half written,
// never replace an input and never replace a good picture with nothing.
#include <sys/mount.h>
#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/tools/render_tool_test_support.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { Png, Pdf, Svg, Nothing };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Png: return "PNG";
    case Kind::Pdf: return "PDF";
    case Kind::Svg: return "SVG";
    case Kind::Nothing: return "no file";
  }
  return "?";
}

// What a file holds, from its first bytes.
Kind KindOf(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return Kind::Nothing;
  const std::string bytes = ReadAll(path);
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return Kind::Png;
  if (bytes.rfind("%PDF-", 0) == 0) return Kind::Pdf;
  if (bytes.find("<svg") != std::string::npos) return Kind::Svg;
  return Kind::Nothing;
}

using RenderOutputs = RenderTool;

TEST_F(RenderOutputs, TheExtensionChoosesTheFormat) {
  struct Case {
    std::vector<std::string> Options;
    std::string Name;
    int Status;
    Kind Written;
  };
  const std::vector<Case> cases = {
      {{}, "plot.png", 0, Kind::Png},
      {{}, "plot.PNG", 0, Kind::Png},
      {{}, "plot.pdf", 0, Kind::Pdf},
      {{}, "plot.svg", 0, Kind::Svg},
      {{}, "plot.gif", 2, Kind::Nothing},
      {{}, "plot.HPG", 2, Kind::Nothing},
      {{}, "plot", 0, Kind::Png},
      {{"--format", "svg"}, "plot", 0, Kind::Svg},
      {{"--format=svg"}, "plot", 0, Kind::Svg},
      {{"--format", "pdf"}, "plot", 0, Kind::Pdf},
      {{"--format", "svg"}, "plot.png", 0, Kind::Png},  // the extension wins
      {{"--format", "gif"}, "plot", 2, Kind::Nothing},
      {{"--printer"}, "page.pdf", 0, Kind::Pdf},
      {{"--printer"}, "page.svg", 0, Kind::Svg},
      {{"--printer"}, "page", 0, Kind::Pdf},
      {{"--printer"}, "page.jpeg", 2, Kind::Nothing},
  };
  for (const Case& c : cases) {
    std::string label = c.Name;
    for (const std::string& option : c.Options) label += " " + option;
    SCOPED_TRACE(label);
    std::vector<std::string> arguments = c.Options;
    arguments.push_back(Examples + "/WAVEFORM.HPG");
    arguments.push_back(In(c.Name));
    EXPECT_EQ(c.Status, Run(arguments)) << Errors;
    EXPECT_STREQ(KindName(c.Written), KindName(KindOf(In(c.Name))));
    if (c.Status == 2) {
      EXPECT_NE(std::string::npos, Errors.find("usage")) << Errors;
    }
    fs::remove(In(c.Name));
  }
}

TEST_F(RenderOutputs, ADashWritesToStandardOutput) {
  ASSERT_EQ(0, Run({Examples + "/SWEEP.HPG", In("sweep.png")})) << Errors;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--format", "png"}}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(Examples + "/SWEEP.HPG");
    arguments.push_back("-");
    ASSERT_EQ(0, Run(arguments)) << Errors;
    EXPECT_EQ(ReadAll(In("sweep.png")), Output);
  }
  ASSERT_EQ(0, Run({"--format", "svg", Examples + "/SWEEP.HPG", "-"})) << Errors;
  EXPECT_NE(std::string::npos, Output.find("<svg")) << Output.substr(0, 200);
}

// Runs a bash command line; its exit status.
int ShellStatus(const std::string& command) {
  const int status = std::system(("bash -c " + Quote(command)).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What `stat` says of a name itself (a link is not followed): its type and
// its permission bits in octal.
std::string TypeOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "missing";
  if (S_ISLNK(status.st_mode)) return "link";
  if (S_ISFIFO(status.st_mode)) return "fifo";
  if (S_ISCHR(status.st_mode)) return "device";
  if (S_ISREG(status.st_mode)) return "file";
  return "other";
}
std::string ModeOf(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "missing";
  char octal[8];
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(status.st_mode & 07777));
  return octal;
}

// A character device of our own: /dev/null bound over a file, in a mount
// namespace of this command only, so that the machine's /dev/null is never
// the one named.
bool PrivateNamespaces() { return ShellStatus("unshare -rm true 2>/dev/null") == 0; }

TEST_F(RenderOutputs, AnOutputThatIsNoRegularFileIsWrittenIntoAndALinkIsFollowed) {
  ASSERT_EQ(0, Run({Examples + "/SWEEP.HPG", In("reference.png")})) << Errors;
  const std::string picture = ReadAll(In("reference.png"));
  const std::string tool = Quote(Tool) + " " + Quote(Examples + "/SWEEP.HPG");
  const std::string out = Quote(In("out.png"));
  struct Case {
    const char* Name;
    std::string Prepare;    // shell commands that make the output
    std::string Command;    // the tool's run
    std::string Holds;      // the file that then holds the picture; empty: none to read
    std::string TypeAfter;  // of the output's name
    std::string ModeAfter;  // of the file it leads to; empty: not checked
    bool NeedsNamespace = false;
  };
  const std::vector<Case> cases = {
      {"a regular file", "printf old >" + out + "; chmod 644 " + out, tool + " " + out, "out.png",
       "file", "644"},
      {"a file of mode 600", "printf old >" + out + "; chmod 600 " + out, tool + " " + out,
       "out.png", "file", "600"},
      {"a new file", "", "umask 027; " + tool + " " + out, "out.png", "file", "640"},
      {"a symbolic link",
       "printf old >" + Quote(In("target.png")) + "; chmod 640 " + Quote(In("target.png")) +
           "; ln -s target.png " + out,
       tool + " " + out, "target.png", "link", "640"},
      {"a chain of links ending nowhere yet",
       "mkdir " + Quote(In("sub")) + "; ln -s link.png " + out + "; ln -s sub/new.png " +
           Quote(In("link.png")),
       tool + " " + out, "sub/new.png", "link", ""},
      {"a FIFO", "mkfifo " + out,
       "timeout 10 cat " + out + " >" + Quote(In("read.png")) + " & " + tool + " " + out +
           "; s=$?; wait; exit $s",
       "read.png", "fifo", ""},
      {"a character device", "printf '' >" + out,
       "unshare -rm bash -c " + Quote("mount --bind /dev/null " + out + " && " + tool + " " + out +
                                      " && test -c " + out),
       "", "file", "", true},
      {"standard output", "", tool + " - | cat >" + Quote(In("read.png")), "read.png", "missing",
       ""},
      {"standard output by name", "", tool + " /dev/fd/1 | cat >" + Quote(In("read.png")),
       "read.png", "missing", ""},
  };
  const bool namespaces = PrivateNamespaces();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.NeedsNamespace && !namespaces) {
      std::cout << "not run: " << c.Name << " (no private mount namespace here)\n";
      continue;
    }
    ASSERT_EQ(0, ShellStatus("cd " + Quote(Folder.Path.string()) + " && " +
                       (c.Prepare.empty() ? "true" : c.Prepare)));
    EXPECT_EQ(0, ShellStatus(c.Command));
    EXPECT_EQ(c.TypeAfter, TypeOf(In("out.png")));
    if (!c.Holds.empty()) {
      EXPECT_TRUE(ReadAll(In(c.Holds)) == picture) << c.Holds << " does not hold the picture";
    }
    if (!c.ModeAfter.empty()) {
      EXPECT_EQ(c.ModeAfter, ModeOf(In(c.Holds)));
    }
    if (c.NeedsNamespace) {
      EXPECT_EQ("", ReadAll(In("out.png")));  // the file under the device is untouched
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Folder.Path)) {
      const std::string name = entry.path().filename();
      if (name[0] == '.') left.push_back(name);  // a temporary file left behind
      if (name != "reference.png") fs::remove_all(entry.path());
    }
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// The SVG drawn into a 500 x 500 white image by Qt's SVG renderer (which
// smooths its lines).
QImage RasteriseSvg(const std::string& svg) {
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  QImage image(500, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (!renderer.isValid()) return QImage();
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, 500, 500));
  return image;
}

// Ink: clearly darker than white; the faint edges of smoothing are not.
bool Inked(QRgb colour) {
  return (255 - qRed(colour)) + (255 - qGreen(colour)) + (255 - qBlue(colour)) > 96;
}

// Inked pixels of `a` without an inked pixel in b's 3 x 3 neighbourhood of
// them: a line half a pixel off still matches, a missing or misplaced one
// does not. With `sameColour`, only pixels of a of exactly one of the
// `colours` count, and the neighbour must have that colour.
int InkWithoutMatch(const QImage& a, const QImage& b, const std::vector<QRgb>& colours = {}) {
  int unmatched = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb colour = a.pixel(x, y) | 0xFF000000u;
      if (!Inked(colour)) continue;
      const bool byColour = !colours.empty();
      if (byColour && std::find(colours.begin(), colours.end(), colour) == colours.end()) continue;
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          if (!b.valid(x + dx, y + dy)) continue;
          const QRgb there = b.pixel(x + dx, y + dy) | 0xFF000000u;
          found = byColour ? there == colour : Inked(there);
        }
      }
      unmatched += !found;
    }
  }
  return unmatched;
}

// The inked colours of an image, and how many pixels are inked.
std::vector<QRgb> InkColours(const QImage& image, int& ink) {
  std::vector<QRgb> colours;
  ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb colour = image.pixel(x, y) | 0xFF000000u;
      if (!Inked(colour)) continue;
      ++ink;
      if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    }
  }
  return colours;
}

TEST_F(RenderOutputs, TheSvgHasTheGeometryOfThePng) {
  for (const char* name : {"ANALYZER", "WAVEFORM", "SWEEP"}) {
    SCOPED_TRACE(name);
    const std::string plot = Examples + "/" + name + ".HPG";
    ASSERT_EQ(0, Run({plot, In("plot.png")})) << Errors;
    ASSERT_EQ(0, Run({plot, In("plot.svg")})) << Errors;
    QImage png;
    ASSERT_TRUE(png.load(QString::fromStdString(In("plot.png"))));
    png = png.convertToFormat(QImage::Format_RGB32);
    const std::string svgText = ReadAll(In("plot.svg"));
    EXPECT_NE(std::string::npos, svgText.find("<text")) << "labels stay text";
    EXPECT_EQ(std::string::npos, svgText.find("<image")) << "no picture inside";
    const QImage svg = RasteriseSvg(svgText);
    ASSERT_FALSE(svg.isNull());
    int ink = 0;
    const std::vector<QRgb> colours = InkColours(png, ink);
    ASSERT_GT(ink, 1000);
    // Lines and labels land where the PNG has them, in the PNG's colours.
    // The SVG renderer smooths: steep lines and glyph edges spread wider
    // than the bitmap's one pixel, in a small share of the ink (about 4% in
    // the spectrum's peaks).
    EXPECT_LE(InkWithoutMatch(png, svg), ink / 20) << "of " << ink << " inked pixels";
    EXPECT_LE(InkWithoutMatch(svg, png), ink / 20) << "of " << ink << " inked pixels";
    EXPECT_LE(InkWithoutMatch(svg, png, colours), ink / 50) << "of " << ink << " inked pixels";
  }
}

// A smoothing renderer draws the SVG's dotted lines as dots: every other
// pixel of the line inked, the ones between left white, as on the PNG.
TEST_F(RenderOutputs, DottedLinesOfTheSvgStayDotted) {
  Folder.Write("dots.HPG", "SP1;LT1;PU;PA400,800;PD;PA3200,800;PU;PA800,300;PD;PA800,1400;SP\r");
  ASSERT_EQ(0, Run({In("dots.HPG"), In("dots.png")})) << Errors;
  ASSERT_EQ(0, Run({In("dots.HPG"), In("dots.svg")})) << Errors;
  const QImage png(QString::fromStdString(In("dots.png")));
  const QImage svg = RasteriseSvg(ReadAll(In("dots.svg")));
  ASSERT_FALSE(png.isNull());
  ASSERT_FALSE(svg.isNull());
  // The pixels of the PNG's dotted lines (the only ink), and how many of
  // them the SVG inks and how many it leaves white.
  int dots = 0;
  int gaps = 0;
  int svgOnDots = 0;
  int svgOnGaps = 0;
  for (int y = 1; y + 1 < png.height(); ++y) {
    for (int x = 1; x + 1 < png.width(); ++x) {
      const bool ink = Inked(png.pixel(x, y));
      const bool lineHere = ink || (Inked(png.pixel(x - 1, y)) && Inked(png.pixel(x + 1, y))) ||
                            (Inked(png.pixel(x, y - 1)) && Inked(png.pixel(x, y + 1)));
      if (!lineHere) continue;
      (ink ? dots : gaps) += 1;
      const bool svgInk = qGray(svg.pixel(x, y)) < 128;
      (ink ? svgOnDots : svgOnGaps) += svgInk;
    }
  }
  ASSERT_GT(dots, 100);
  ASSERT_GT(gaps, 100);
  EXPECT_GT(svgOnDots, dots * 9 / 10) << "dots the SVG leaves out";
  EXPECT_LT(svgOnGaps, gaps / 10) << "gaps the SVG fills";
}

TEST_F(RenderOutputs, TheScreenPdfHasTheGeometryOfThePng) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  for (const char* name : {"ANALYZER", "WAVEFORM", "SWEEP"}) {
    SCOPED_TRACE(name);
    const std::string plot = Examples + "/" + name + ".HPG";
    ASSERT_EQ(0, Run({plot, In("plot.png")})) << Errors;
    ASSERT_EQ(0, Run({plot, In("plot.pdf")})) << Errors;
    // The page is 500 x 500 pixels at 96 per inch; drawn again without smoothing.
    const std::string command = "pdftoppm -png -r 96 -aa no -aaVector no -singlefile " +
                                Quote(In("plot.pdf")) + " " + Quote(In("from-pdf"));
    ASSERT_EQ(0, std::system(command.c_str()));
    QImage png, pdf;
    ASSERT_TRUE(png.load(QString::fromStdString(In("plot.png"))));
    ASSERT_TRUE(pdf.load(QString::fromStdString(In("from-pdf.png"))));
    ASSERT_EQ(png.size(), pdf.size());
    png = png.convertToFormat(QImage::Format_RGB32);
    pdf = pdf.convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    const std::vector<QRgb> colours = InkColours(png, ink);
    EXPECT_LE(InkWithoutMatch(png, pdf), ink / 20) << "of " << ink << " inked pixels";
    EXPECT_LE(InkWithoutMatch(pdf, png), ink / 20) << "of " << ink << " inked pixels";
    EXPECT_LE(InkWithoutMatch(pdf, png, colours), ink / 50) << "of " << ink << " inked pixels";
  }
}

TEST_F(RenderOutputs, AMissingInputWritesNothingAndKeepsAnEarlierPicture) {
  Folder.Write("good.HPG", GoodPlot);
  for (const char* name : {"picture.png", "picture.svg", "picture.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(1, Run({In("missing.HPG"), In(std::string("new-") + name)}));
    EXPECT_NE(std::string::npos, Errors.find("File not found: " + In("missing.HPG"))) << Errors;
    EXPECT_FALSE(fs::exists(In(std::string("new-") + name)));

    ASSERT_EQ(0, Run({In("good.HPG"), In(name)})) << Errors;
    const std::string earlier = ReadAll(In(name));
    EXPECT_EQ(1, Run({In("missing.HPG"), In(name)}));
    EXPECT_EQ(earlier, ReadAll(In(name)));
  }
  // What is no regular file is no plot; a pipe without a writer must not
  // make the tool wait.
  ASSERT_EQ(0, ::mkfifo(In("pipe.HPG").c_str(), 0600));
  const std::vector<std::pair<std::string, std::string>> others = {
      {Folder.Path.string(), "a folder"}, {In("pipe.HPG"), "a pipe"}, {"/dev/zero", "a character device"}};
  for (const auto& [input, kind] : others) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(1, Run({input, In("other.png")}));
    EXPECT_NE(std::string::npos, Errors.find("Not a regular file (" + kind + "): " + input)) << Errors;
    EXPECT_FALSE(fs::exists(In("other.png")));
  }
}

TEST_F(RenderOutputs, AnOutputThatIsAnInputIsRefusedAndNothingIsTouched) {
  Folder.Write("plot.HPG", GoodPlot);
  Folder.Write("drawn.png", GoodPlot);  // a plot file with a picture's name
  fs::create_symlink(In("plot.HPG"), In("link.png"));
  fs::create_hard_link(In("plot.HPG"), In("hard.svg"));
  fs::create_directories(In("sub"));
  struct Case {
    std::string Label;
    std::vector<std::string> Arguments;
  };
  const std::vector<Case> cases = {
      {"the same name", {In("plot.HPG"), In("plot.HPG")}},
      {"the same file by another path", {In("plot.HPG"), In("sub/../plot.HPG")}},
      {"a picture name for a plot", {In("drawn.png"), In("drawn.png")}},
      {"a symbolic link to the input", {In("plot.HPG"), In("link.png")}},
      {"a hard link to the input", {In("plot.HPG"), In("hard.svg")}},
      {"a batch output onto a later input",
       {"--out-dir", Folder.Path.string(), In("plot.HPG"), In("drawn.png")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(2, Run(c.Arguments));
    EXPECT_NE(std::string::npos, Errors.find("is one of the inputs")) << Errors;
    EXPECT_EQ(GoodPlot, ReadAll(In("plot.HPG")));
    EXPECT_EQ(GoodPlot, ReadAll(In("drawn.png")));
  }
}

TEST_F(RenderOutputs, InputsWithOneBaseNameBothGetAPicture) {
  fs::create_directories(In("a"));
  fs::create_directories(In("b"));
  fs::create_directories(In("out"));
  fs::copy_file(Examples + "/SWEEP.HPG", In("a/X.HPG"));
  fs::copy_file(Examples + "/WAVEFORM.HPG", In("b/X.HPG"));
  ASSERT_EQ(0, Run({"--out-dir", In("out"), In("a/X.HPG"), In("b/X.HPG")})) << Errors;
  ASSERT_EQ(0, Run({Examples + "/SWEEP.HPG", In("sweep.png")})) << Errors;
  ASSERT_EQ(0, Run({Examples + "/WAVEFORM.HPG", In("wave.png")})) << Errors;
  EXPECT_EQ(ReadAll(In("sweep.png")), ReadAll(In("out/X.png")));
  EXPECT_EQ(ReadAll(In("wave.png")), ReadAll(In("out/X-2.png")));

  ASSERT_EQ(0, Run({"--out-dir", In("out"), In("a/X.HPG"), In("b/X.HPG")})) << Errors;
  EXPECT_NE(std::string::npos, Errors.find(In("b/X.HPG") + ": written as " + In("out/X-2.png")))
      << Errors;
  EXPECT_EQ(std::string::npos, Errors.find(In("a/X.HPG"))) << Errors;
}

// A small tmpfs, mounted for the test and gone after it.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& where) : Path(where) {
    fs::create_directories(Path);
    Mounted = ::mount("tmpfs", Path.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (Mounted) ::umount2(Path.c_str(), MNT_DETACH);
  }
  // Fills the disk up to `free` bytes or less.
  void FillLeaving(std::uintmax_t free) const {
    std::ofstream filler(Path / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (fs::space(Path).available > free + block.size()) filler.write(block.data(), 1024), filler.flush();
  }

  fs::path Path;
  bool Mounted = false;
};

TEST_F(RenderOutputs, AFullDiskFailsAndLeavesNoPartialFile) {
  SmallDisk disk(Folder.Path / "disk");
  if (!disk.Mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  Folder.Write("earlier.HPG", GoodPlot);
  struct Case {
    std::vector<std::string> Options;
    std::string Name;
  };
  const std::vector<Case> cases = {
      {{}, "analyzer.png"}, {{}, "analyzer.svg"}, {{}, "analyzer.pdf"}, {{"--printer"}, "page.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string target = (disk.Path / c.Name).string();
    ASSERT_EQ(0, Run({In("earlier.HPG"), target})) << Errors;
    const std::string earlier = ReadAll(target);
    disk.FillLeaving(2048);
    std::vector<std::string> arguments = c.Options;
    arguments.push_back(Examples + "/ANALYZER.HPG");
    arguments.push_back(target);
    EXPECT_EQ(1, Run(arguments));
    EXPECT_NE(std::string::npos, Errors.find("cannot write " + target)) << Errors;
    EXPECT_EQ(earlier, ReadAll(target));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk.Path)) left.push_back(entry.path().filename());
    std::vector<std::string> expected = {c.Name, "filler"};
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, left);
    fs::remove(disk.Path / "filler");
    fs::remove(target);
  }
}

}  // namespace
