// What listening makes of one plot's bytes as they arrive: where the plot
// ends, and what a plotter on the line answers to the instrument's output
// instructions (hpgl/standard_answers.h).
//
// By the dialect of the settings:
// - plotix (the instrument's own): the plot ends with the end marker 'S',
//   'P', carriage return; nothing is read or answered.
// - standard: the bytes go through the standard reader and interpreter, as a
//   plotter would take them, and the plot ends where a page ends (PG, AF, AH,
//   NR or a new PCL plot, once something was drawn on the page: the
//   interpreter's EndPage). Output instructions are answered when Answer is
//   on. The end marker is no end here: "SP" and a line end are an ordinary
//   instruction in a standard plot.
// - auto: the plot is taken as the instrument's until it shows itself
//   standard, and from then on as standard. It shows itself standard by an
//   output instruction (the instrument's dialect never asks anything) or by
//   a head that the display's choice (hpgl::LooksStandard) takes as
//   standard; the head is looked at where it decides something: at the end
//   marker and at a page end. Output instructions are thus always answered.
// The reader, the page model and the head start afresh with each plot
// (Restart), as if each plot began with IN.
//
// Answers: a query is answered at its `;`, when the next instruction
// starts, at a line end (CR or LF: HP BASIC's OUTPUT sends "OI" and a line
// end, nothing more) or when the plot ends by silence (Finish). The
// device-control instructions (ESC . and a letter) and the handshake's
// enquiry are answered too, and every answer goes out in the output mode
// they set (hpgl/device_control.h); that mode, unlike the plot, lasts from
// plot to plot. A device-control instruction shows an auto plot standard.
//
// Where a page end cuts: right after the `;` that ends the instruction, or
// after the escape sequence that starts a new PCL plot; an instruction that
// the next one ends (`PGIN;`) ends its plot before that next one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hpgl/device_control.h"
#include "hpgl/sink.h"
#include "hpgl/standard_interpreter.h"
#include "hpgl/standard_reader.h"
#include "settings/line_settings.h"

class ListenedPlot {
 public:
  enum class End {
    kNone,    // the plot goes on
    kAfter,   // the plot ends with this byte
    kBefore,  // the plot ended before this byte, which begins the next one
  };

  ListenedPlot(TDialect Dialect, bool Answer);
  ~ListenedPlot();

  // Takes the plot's next byte. Answers to send are appended to `answers`,
  // each whole. After kAfter or kBefore, Restart before the next plot's first
  // byte (and give the byte of kBefore again).
  End Take(std::uint8_t byte, std::vector<std::string>& answers);
  // The plot ends by silence: a query that nothing ended yet is answered.
  void Finish(std::vector<std::string>& answers);
  // The next plot begins.
  void Restart();
  // The plot is read as standard HP-GL.
  bool Standard() const { return standard_; }
  TDialect Dialect() const { return dialect_; }

 private:
  // Draws nothing; notes the pages the interpreter ends.
  class PageEnds : public hpgl::Sink {
   public:
    bool ended = false;
    void SetPenColor(hpgl::Color) override {}
    void SetPenWidth(double) override {}
    void SetDash(const hpgl::Dash&) override {}
    void MoveTo(hpgl::Point) override {}
    void LineTo(hpgl::Point) override {}
    void Polyline(std::span<const hpgl::Point>) override {}
    void Dot(hpgl::Point) override {}
    void FillPolygon(std::span<const std::vector<hpgl::Point>>, hpgl::FillRule) override {}
    // Not the default's hatch lines, computed only to be thrown away.
    void HatchPolygon(std::span<const std::vector<hpgl::Point>>, hpgl::FillRule,
                      const hpgl::Hatch&) override {}
    void Text(hpgl::Point, const std::string&, const hpgl::TextStyle&) override {}
    void EndPage() override { ended = true; }
  };

  void Record(const hpgl::standard::Command& command);
  // Ends a query that the reader still holds open; its answer goes to
  // `answers`.
  void EndPendingQuery(std::vector<std::string>& answers);
  // Whether the head so far looks standard (auto), looked at anew only when
  // it has grown since the last look.
  bool HeadLooksStandard();

  const TDialect dialect_;
  const bool answer_;
  bool standard_ = false;
  int previous_ = 0, beforePrevious_ = 0;  // the end marker's test
  // Standard and auto: the reader and the plotter's state.
  PageEnds pageEnds_;
  std::unique_ptr<hpgl::standard::Interpreter> interpreter_;
  std::unique_ptr<hpgl::standard::Reader> reader_;
  // What the byte being taken brought about.
  std::uint8_t byte_ = 0;
  End end_ = End::kNone;
  std::vector<std::string>* answers_ = nullptr;
  // The plotter's I/O: device control, enquiry, output mode. Not restarted.
  hpgl::DeviceControl device_;
  // The byte of kBefore comes again; the device control has taken it.
  bool again_ = false;
  // Auto: the plot's first bytes, and how many of them were last looked at.
  std::vector<std::uint8_t> head_;
  std::size_t headLooked_ = 0;
};
