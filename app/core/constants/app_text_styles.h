#pragma once

#include <QColor>
#include <QFont>

class QLabel;

// A font with its colour and line height; screens derive variants with the `with...` helpers
// (`AppTextStyles::muted().withSize(11)` for small captions).
struct TextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 1.0;

    TextStyle withColor(const QColor &c) const;
    TextStyle withSize(qreal pixels) const;
    TextStyle withWeight(int cssWeight) const;
    // Font and colour onto a label.
    // The font and colour, and plain text: what the label shows is never read as markup.
    void applyTo(QLabel *label) const;
};

namespace AppTextStyles {
const TextStyle &heading();
const TextStyle &sectionTitle();
const TextStyle &body();
const TextStyle &muted();
const TextStyle &button();
} // namespace AppTextStyles

namespace AppFonts {
inline constexpr const char *inter = "Inter";
inline constexpr const char *spaceGrotesk = "Space Grotesk";
// Noto Sans is embedded in PDFs only; it stays in the resources until the PDF writer asks for it.
inline constexpr const char *notoSansRegularPath = ":/fonts/NotoSans-Regular.ttf";
inline constexpr const char *notoSansBoldPath = ":/fonts/NotoSans-Bold.ttf";

// Registers the bundled screen fonts once; returns false when one could not be read.
bool ensureLoaded();
// `family` at `pixels` (fractional sizes allowed) and a CSS weight (400, 500, 600, 700, 800).
QFont font(const char *family, qreal pixels, int cssWeight = 400, qreal letterSpacing = 0);
} // namespace AppFonts
