// The picture files of a plot file, for the window's "画像を保存…": the
// bytes plotix-render writes (viewer/plot_export.h), behind a header of
// their own, as the class library's TPicture (the image control's) and the
// export's picture share a name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/sysutils.h"
#include "viewer/plot_file.h"

enum class TPictureFileFormat { Png, Svg, Pdf };

struct TPictureFiles {
  std::vector<std::string> Files;  // the first page's first; empty when none could be made
  bool Made = false;               // false: no picture could be made at all
  std::string DrawError;           // an error met while drawing; what came before is drawn
};

// As plotix-render makes them with the same dialect (Auto resolved by the
// file), the drawing's extents and its default size, the instrument's
// dialect from PenCycle. Never raises.
TPictureFiles MakePictureFiles(const AnsiString& FileName, TPictureFileFormat Format,
                               TDialect Dialect, std::int32_t& PenCycle);
