/*
 * Registers the bundled screen fonts and builds the shared text styles. Fonts are made at whole
 * pixel sizes with CSS weights, and each AppTextStyles accessor builds its TextStyle once, on its
 * first call. Screens copy a style with the with... helpers and put it on a label with applyTo.
 */
#include "core/constants/app_text_styles.h"

#include "core/constants/app_colors.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

namespace AppFonts {

bool ensureLoaded()
{
    // The static lambda runs only on the first call, so the font files are read once and later
    // calls just return the stored result.
    static const bool loaded = [] {
        bool ok = true;
        for (const char *file : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf",
                                 "SpaceGrotesk-Regular.ttf", "SpaceGrotesk-Medium.ttf", "SpaceGrotesk-SemiBold.ttf",
                                 "SpaceGrotesk-Bold.ttf"})
            ok = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(file)) >= 0 && ok;
        return ok;
    }();
    return loaded;
}

QFont font(const char *family, qreal pixels, int cssWeight, qreal letterSpacing)
{
    // Called here so the family name below can find the bundled fonts even if the theme has not
    // loaded them yet.
    ensureLoaded();
    QFont f(QString::fromLatin1(family));
    // Sizes are logical pixels as designed; whole pixels keep glyphs crisp on ordinary screens.
    f.setPixelSize(qMax(1, qRound(pixels)));
    // Weights outside 100..900 are clamped, so 950 becomes 900.
    f.setWeight(QFont::Weight(qBound(100, cssWeight, 900)));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace AppFonts

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withSize(qreal pixels) const
{
    TextStyle s = *this;
    // The same rounding as AppFonts::font: 16.5 becomes 17, and anything under 1 becomes 1.
    s.font.setPixelSize(qMax(1, qRound(pixels)));
    return s;
}

TextStyle TextStyle::withWeight(int cssWeight) const
{
    TextStyle s = *this;
    s.font.setWeight(QFont::Weight(cssWeight));
    return s;
}

void TextStyle::applyTo(QLabel *label) const
{
    // Labels show names and notes typed by users or read from the service: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette p = label->palette();
    // Both colour roles get the colour, so it shows whichever of the two the text is painted with.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

namespace AppTextStyles {

const TextStyle &heading()
{
    static const TextStyle s{AppFonts::font(AppFonts::spaceGrotesk, 24, 700, -0.5), AppColors::text};
    return s;
}
const TextStyle &sectionTitle()
{
    static const TextStyle s{AppFonts::font(AppFonts::spaceGrotesk, 17, 700, -0.2), AppColors::text};
    return s;
}
const TextStyle &body()
{
    static const TextStyle s{AppFonts::font(AppFonts::inter, 15, 400), AppColors::text, 1.4};
    return s;
}
const TextStyle &muted()
{
    static const TextStyle s{AppFonts::font(AppFonts::inter, 13, 400), AppColors::muted, 1.4};
    return s;
}
const TextStyle &button()
{
    // 16.5 pixels is stored as 17 by the rounding in AppFonts::font.
    static const TextStyle s{AppFonts::font(AppFonts::inter, 16.5, 700, 0.1), Qt::white};
    return s;
}

} // namespace AppTextStyles
