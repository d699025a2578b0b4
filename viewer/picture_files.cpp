/*
 * Runs the plot export for one file and repacks its result into the window's own types, so that
 * callers need not see the export's TPicture.
 */
#include "viewer/picture_files.h"

#include "viewer/plot_export.h"

TPictureFiles MakePictureFiles(const AnsiString& FileName, TPictureFileFormat Format,
                               TDialect Dialect, std::int32_t& PenCycle) {
  TPictureOptions options;
  options.Dialect = Dialect;
  // Whatever is neither Svg nor Pdf becomes Png.
  const TPictureFormat format = Format == TPictureFileFormat::Svg   ? TPictureFormat::Svg
                                : Format == TPictureFileFormat::Pdf ? TPictureFormat::Pdf
                                                                    : TPictureFormat::Png;
  TPicture picture = MakePicture(FileName, format, options, PenCycle);
  TPictureFiles files;
  // Tested before the move below, which takes the files out of picture.
  files.Made = picture.Failure == TPicture::None && !picture.Files.empty();
  files.Files = std::move(picture.Files);
  files.DrawError = std::move(picture.DrawError);
  return files;
}
