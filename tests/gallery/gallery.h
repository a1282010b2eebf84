#pragma once

#include <QString>

// The one PNG gallery: tst_gallery grabs every screen and shared control to files for a look by eye.
// Each area keeps its shots in a file of its own here (gallery_<area>.cpp) and tst_gallery calls it
// from one slot.
namespace gallery {

// DORVELTA_GALLERY_OUT when set (to compare two builds), else gallery/png in the build folder.
QString outDir();
// `window` as it looks after `waitMs` (for animations to end), saved as <name>.png in outDir().
void saveShot(class QWidget &window, const QString &name, int waitMs = 450);

void authScreens();
void catalogueScreens();
void clientScreens();
void documentScreens();
void dashboardScreens();
void builderScreens();
// The builder's line table on wide windows, and the list of keyboard shortcuts.
void builderGridScreens();
void shortcutsList();
void pdfScreens();
void settingsScreens();

} // namespace gallery
