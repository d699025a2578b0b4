// plotix-render on standard files of several pages: the printed pages (each
// fitted and turned the way its drawing is), standard output (one picture),
// and the names of later pages in a batch (never another file's name).
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/ink.h"
#include "tests/tools/render_tool_test_support.h"

namespace {

namespace fs = std::filesystem;

// A tall page, a wide one and a wider one, each a single line.
const std::string TallWideWider =
    "IN;SP1;PA0,0;PD500,2000;PU;PG;PA0,0;PD2000,500;PU;PG;PA0,0;PD3000,600;PU;";
const std::string TwoPages = "IN;SP1;PA0,0;PD1000,1000;PU;PG;PA0,0;PD2000,500;PU;";
const std::string OnePage = "IN;SP1;PA0,0;PD300,300;PU;";

// `count` pages, each a line of its own: no two plots share a page's picture.
std::string Pages(int count, int plot) {
  std::string text = "IN;SP1;";
  for (int page = 1; page <= count; ++page) {
    if (page > 1) text += "PG;";
    text +=
        "PA0,0;PD" + std::to_string(2000 + 97 * plot) + "," + std::to_string(300 * page) + ";PU;";
  }
  return text;
}

Ink InkOf(const QImage& image) {
  return FindInk(image.width(), image.height(),
                 [&](int x, int y) { return Darkness(image.pixel(x, y)); });
}

// The page sizes of a PDF in points, in page order.
std::vector<std::pair<double, double>> PdfPageSizes(const std::string& path) {
  const std::string info = Shell("pdfinfo -f 1 -l 100 " + Quote(path));
  std::vector<std::pair<double, double>> sizes;
  const std::regex page("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
  for (auto it = std::sregex_iterator(info.begin(), info.end(), page); it != std::sregex_iterator();
       ++it) {
    sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  }
  return sizes;
}

using RenderPages = RenderTool;

// Each plot page is a printed page of its own, turned to landscape when its
// drawing is wider than tall, and the drawing fills it along its longer side.
TEST_F(RenderPages, PrinterPrintsEveryPageFittedAndTurnedAsItsDrawing) {
  if (!HaveTool("pdfinfo") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  Folder.Write("pages.plt", TallWideWider);
  const std::vector<bool> landscape = {false, true, true};

  ASSERT_EQ(0, Run({"--dialect", "standard", "--printer", In("pages.plt"), In("pages.pdf")}))
      << Errors;
  const auto sizes = PdfPageSizes(In("pages.pdf"));
  ASSERT_EQ(landscape.size(), sizes.size()) << Shell("pdfinfo " + Quote(In("pages.pdf")));
  for (std::size_t page = 0; page < sizes.size(); ++page) {
    SCOPED_TRACE(page + 1);
    EXPECT_EQ(landscape[page], sizes[page].first > sizes[page].second);
  }
  EXPECT_FALSE(fs::exists(In("pages-2.pdf")));

  // As PNG: the pages at 360 dots per inch, the later ones beside.
  ASSERT_EQ(0, Run({"--dialect", "standard", "--printer", In("pages.plt"), In("pages.png")}))
      << Errors;
  const std::vector<std::string> names = {"pages.png", "pages-2.png", "pages-3.png"};
  for (std::size_t page = 0; page < names.size(); ++page) {
    SCOPED_TRACE(names[page]);
    const QImage image(QString::fromStdString(In(names[page])));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(landscape[page], image.width() > image.height());
    // The paper is A4 or Letter at 360 dots per inch.
    EXPECT_GT(std::max(image.width(), image.height()), 3900);
    const Ink ink = InkOf(image);
    ASSERT_FALSE(ink.Empty());
    const int longSide = landscape[page] ? image.width() : image.height();
    const int inkedSide = landscape[page] ? ink.Width() : ink.Height();
    EXPECT_GT(inkedSide, longSide * 8 / 10);
    if (page > 0) {
      EXPECT_NE(Errors.find("page " + std::to_string(page + 1) + " written as " + In(names[page])),
                std::string::npos)
          << Errors;
    }
  }
  EXPECT_FALSE(fs::exists(In("pages-4.png")));

  // As SVG: the printer's page, turned the same way.
  ASSERT_EQ(0, Run({"--dialect", "standard", "--printer", In("pages.plt"), In("pages.svg")}))
      << Errors;
  const std::regex size("<svg width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\"");
  for (std::size_t page = 0; page < names.size(); ++page) {
    const std::string name = "pages" + (page ? "-" + std::to_string(page + 1) : "") + ".svg";
    SCOPED_TRACE(name);
    const std::string svg = ReadAll(In(name));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(svg, match, size)) << svg.substr(0, 300);
    EXPECT_EQ(landscape[page], std::stod(match[1]) > std::stod(match[2]));
  }
}

// A file cut short on its second page prints what came before the cut, and
// says so.
TEST_F(RenderPages, PrinterKeepsThePagesDrawnBeforeAFileEnds) {
  if (!HaveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils missing";
  Folder.Write("cut.plt", "IN;SP1;PA0,0;PD500,2000;PU;PG;PA0,0;PD2000,500;PU100,100;LBNO END");
  EXPECT_EQ(1, Run({"--dialect", "standard", "--printer", In("cut.plt"), In("cut.pdf")}));
  EXPECT_NE(Errors.find("Read beyond end of file"), std::string::npos) << Errors;
  const auto sizes = PdfPageSizes(In("cut.pdf"));
  ASSERT_EQ(2u, sizes.size());
  EXPECT_LT(sizes[0].first, sizes[0].second);
  EXPECT_GT(sizes[1].first, sizes[1].second);
}

// Standard output takes one picture: of a file of several pages, PNG and
// SVG give the first page whole and say which pages are missing and how to
// have them; a PDF holds them all.
TEST_F(RenderPages, StandardOutputTakesTheFirstPageAndSaysHowToHaveTheRest) {
  Folder.Write("two.plt", TwoPages);
  Folder.Write("three.plt", TallWideWider);
  Folder.Write("one.plt", OnePage);
  struct Case {
    std::string input;
    std::string format;
    int status;
    std::string said;  // on standard error; empty: nothing
  };
  const std::vector<Case> cases = {
      {"two.plt", "png", 1, "two.plt: page 2 was not written: standard output takes one picture"},
      {"three.plt", "png", 1, "three.plt: pages 2 to 3 were not written"},
      {"three.plt", "svg", 1, "three.plt: pages 2 to 3 were not written"},
      {"three.plt", "pdf", 0, ""},
      {"one.plt", "png", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " as " + c.format);
    EXPECT_EQ(c.status, Run({"--dialect", "standard", "--format", c.format, In(c.input), "-"}));
    const std::string written = Output;
    if (c.said.empty()) {
      EXPECT_EQ("", Errors);
    } else {
      EXPECT_NE(Errors.find(c.said), std::string::npos) << Errors;
      EXPECT_NE(Errors.find("name an OUTPUT file"), std::string::npos) << Errors;
      EXPECT_NE(Errors.find("PDF"), std::string::npos) << Errors;
    }
    // What standard output holds is the first picture a file would hold.
    const std::string file = In("file." + c.format);
    ASSERT_EQ(0, Run({"--dialect", "standard", In(c.input), file})) << Errors;
    if (c.format != "pdf") {
      EXPECT_EQ(ReadAll(file), written);
    } else if (HaveTool("pdfinfo")) {  // a PDF's bytes hold the time it was made
      Folder.Write("stdout.pdf", written);
      EXPECT_EQ(3u, PdfPageSizes(In("stdout.pdf")).size());
    }
  }
}

// A batch writes every page under a name no other file of the batch has,
// whatever the order its workers write them in; a renamed family of pages is
// reported with the reason.
TEST_F(RenderPages, LaterPagesNeverTakeTheNameOfAnotherFileOfTheBatch) {
  struct Input {
    std::string name;
    std::string plot;
  };
  struct Case {
    const char* what;
    std::vector<Input> inputs;
    // Each file written, and the input page it holds ("a.plt:2").
    std::map<std::string, std::string> files;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {"pages of their own",
       {{"a.plt", Pages(2, 1)}},
       {{"a.png", "a.plt:1"}, {"a-2.png", "a.plt:2"}},
       {"a.plt: page 2 written as OUT/a-2.png\n"}},
      {"an input named as a page",
       {{"a.plt", Pages(2, 1)}, {"a-2.plt", Pages(1, 2)}},
       {{"a.png", "a.plt:1"}, {"a-page-2.png", "a.plt:2"}, {"a-2.png", "a-2.plt:1"}},
       {"a.plt: page 2 written as OUT/a-page-2.png, since OUT/a-2.png is the picture of "}},
      {"the input named as a page comes first",
       {{"a-2.plt", Pages(2, 1)}, {"a.plt", Pages(2, 2)}},
       {{"a-2.png", "a-2.plt:1"},
        {"a-2-2.png", "a-2.plt:2"},
        {"a.png", "a.plt:1"},
        {"a-page-2.png", "a.plt:2"}},
       {"a.plt: page 2 written as OUT/a-page-2.png, since OUT/a-2.png is the picture of "}},
      {"two inputs of one base name",
       {{"a.plt", Pages(2, 1)}, {"d/a.plt", Pages(2, 2)}},
       {{"a.png", "a.plt:1"},
        {"a-page-2.png", "a.plt:2"},
        {"a-2.png", "d/a.plt:1"},
        {"a-2-2.png", "d/a.plt:2"}},
       {"d/a.plt: written as OUT/a-2.png", "d/a.plt: page 2 written as OUT/a-2-2.png\n"}},
      {"the other family taken too",
       {{"a.plt", Pages(3, 1)}, {"a-3.plt", Pages(1, 2)}, {"a-page-2.plt", Pages(1, 3)}},
       {{"a.png", "a.plt:1"},
        {"a-page2-2.png", "a.plt:2"},
        {"a-page2-3.png", "a.plt:3"},
        {"a-3.png", "a-3.plt:1"},
        {"a-page-2.png", "a-page-2.plt:1"}},
       {"a.plt: page 2 written as OUT/a-page2-2.png, since OUT/a-3.png is the picture of ",
        "a.plt: page 3 written as OUT/a-page2-3.png\n"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cases = "case" + std::to_string(run++);
    // Every page of every input alone, to know which page a file holds.
    std::map<std::string, std::string> pages;  // "a.plt:2" -> bytes
    std::vector<std::string> inputs;
    for (const Input& input : c.inputs) {
      const std::string path = cases + "/in/" + input.name;
      fs::create_directories(fs::path(In(path)).parent_path());
      Folder.Write(path, input.plot);
      inputs.push_back(In(path));
      const std::string alone = In(cases + "/alone");
      fs::remove_all(alone);
      fs::create_directories(alone);
      ASSERT_EQ(0, Run({"--dialect", "standard", In(path), alone + "/page.png"})) << Errors;
      for (int page = 1; page <= 3; ++page) {
        const std::string name =
            alone + (page == 1 ? "/page.png" : "/page-" + std::to_string(page) + ".png");
        if (fs::exists(name)) pages[input.name + ":" + std::to_string(page)] = ReadAll(name);
      }
    }
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      const std::string out = In(cases + "/out-" + jobs);
      fs::create_directories(out);
      std::vector<std::string> arguments = {"--dialect", "standard",  "--jobs",
                                            jobs,        "--out-dir", out};
      arguments.insert(arguments.end(), inputs.begin(), inputs.end());
      ASSERT_EQ(0, Run(arguments)) << Errors;
      std::map<std::string, std::string> written;
      for (const auto& entry : fs::directory_iterator(out)) {
        written[entry.path().filename().string()] = ReadAll(entry.path());
      }
      std::map<std::string, std::string> expected;
      for (const auto& [file, page] : c.files) expected[file] = pages.at(page);
      EXPECT_EQ(expected.size(), written.size());
      for (const auto& [file, page] : c.files) {
        EXPECT_TRUE(written.count(file) > 0 && written[file] == expected[file])
            << file << " should hold " << page;
      }
      std::string said = Errors;
      for (const std::string& folder : {out + "/", In(cases + "/in/")}) {
        for (std::size_t p; (p = said.find(folder)) != std::string::npos;) {
          said.replace(p, folder.size(), folder == out + "/" ? "OUT/" : "");
        }
      }
      for (const std::string& expectedText : c.said) {
        EXPECT_NE(said.find(expectedText), std::string::npos) << expectedText << " in\n" << said;
      }
    }
  }
}

// A file of more pages than a file gets: the first 1,000 are drawn in every
// output, the message says so and the exit status is 1; the later pages'
// names are listed ten at most and the rest counted.
TEST_F(RenderPages, AFileGetsAThousandPagesAndTheMessageNamesTenOfThem) {
  std::string bytes = "IN;SP1;";
  for (int page = 0; page < 1003; ++page)
    bytes += "PA0,0;PD" + std::to_string(100 + page) + ",0;PG;";
  Folder.Write("many.plt", bytes);
  struct Case {
    const char* output;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"many.png", {"--size", "8"}},  // small pictures: the bound, not the pixels, is tested
      {"many.svg", {}},
      {"many.pdf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    fs::create_directory(In("out"));
    std::vector<std::string> arguments = {"--dialect", "standard"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {In("many.plt"), In("out/" + std::string(c.output))});
    EXPECT_EQ(1, Run(arguments)) << Errors;
    EXPECT_NE(Errors.find("many.plt: the file has 1003 pages; only the first 1000 are drawn"),
              std::string::npos)
        << Errors;
    const std::string extension = fs::path(c.output).extension().string();
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(In("out"))) files += entry.is_regular_file();
    if (extension == ".pdf") {
      EXPECT_EQ(files, 1u);
      EXPECT_EQ(PdfPageSizes(In("out/many.pdf")).size(), 100u);  // pdfinfo's first 100
      EXPECT_NE(Shell("pdfinfo " + Quote(In("out/many.pdf"))).find("Pages:           1000"),
                std::string::npos);
    } else {
      EXPECT_EQ(files, 1000u);
      EXPECT_TRUE(fs::exists(In("out/many-1000" + extension)));
      // Pages 2 to 11 by name, then one line for the 989 after them.
      for (int page = 2; page <= 11; ++page) {
        const std::string line = "page " + std::to_string(page) + " written as " +
                                 In("out/many-" + std::to_string(page) + extension);
        EXPECT_NE(Errors.find(line), std::string::npos) << line;
      }
      EXPECT_EQ(Errors.find("page 12 written"), std::string::npos);
      EXPECT_NE(Errors.find("and 989 more pages written, up to " + In("out/many-1000" + extension)),
                std::string::npos)
          << Errors;
      EXPECT_LE(std::count(Errors.begin(), Errors.end(), '\n'), 12);
    }
    fs::remove_all(In("out"));
  }
}

}  // namespace
