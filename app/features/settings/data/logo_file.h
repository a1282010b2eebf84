#pragma once

#include <QString>

// A logo prints at most a few centimetres wide, so a picked photo is scaled down before it is sent:
// an image wider than `maxWidth` as shown is written into `workDir` under the same name, `maxWidth`
// wide, JPEG at quality 85 and other formats as they were. A photo that says it is to be shown
// turned (a phone's EXIF orientation) is written there turned, whatever its width, since the copy
// keeps no such note. Anything else (narrow enough, or not an image Qt can read) is sent as picked
// and left to the service to judge.
namespace LogoFile {

inline constexpr int maxWidth = 1024;
inline constexpr int jpegQuality = 85;

// The file to upload: `picked` itself or the scaled copy in `workDir`.
QString prepared(const QString &picked, const QString &workDir);

} // namespace LogoFile
