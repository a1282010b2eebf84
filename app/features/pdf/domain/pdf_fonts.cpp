/*
 * Registers the bundled Latin face and one face per Indian script with Qt's font database, and
 * gives a text's font the script faces that text needs as extra families. ensureLoaded loads
 * everything through a function-local static and copies the result into the shared `loaded`
 * record, which family and forText read. Until that copy happens, both see empty names, so forText
 * adds no script face. Loading stops at the first regular and bold pair that cannot be read.
 */
#include "features/pdf/domain/pdf_fonts.h"

#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"

#include <QFontDatabase>

#include <array>
#include <optional>

namespace pdffonts {

namespace {

// Each script's block of 128 code points, U+0900 (Devanagari) to U+0D7F (Malayalam), in Unicode's order.
constexpr char32_t firstBlock = 0x0900;
constexpr std::array<const char *, 9> scripts{"Devanagari", "Bengali", "Gurmukhi", "Gujarati", "Oriya",
                                              "Tamil",      "Telugu",  "Kannada",  "Malayalam"};

struct Families {
    QString latin;
    std::array<QString, scripts.size()> script;
};

// Shared by ensureLoaded, which writes it, and family and forText, which read it; all names are
// empty before ensureLoaded succeeds.
Families loaded;

// The family name of the face at `path` in the resources, or "" when it cannot be read.
QString addFace(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return names.isEmpty() ? QString() : names.first();
}

// Registers the regular and the bold face; "" unless both are read.
QString addFamily(const QString &regularPath, const QString &boldPath)
{
    const QString regular = addFace(regularPath);
    const QString bold = addFace(boldPath);
    // Only the regular face's family name is returned, and only when both faces registered.
    return regular.isEmpty() || bold.isEmpty() ? QString() : regular;
}

std::optional<Families> loadAll()
{
    Families families;
    families.latin = addFamily(QString::fromLatin1(AppFonts::notoSansRegularPath),
                               QString::fromLatin1(AppFonts::notoSansBoldPath));
    if (families.latin.isEmpty())
        return std::nullopt;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const QString stem = QStringLiteral(":/fonts/NotoSans") + QLatin1String(scripts[i]);
        families.script[i] = addFamily(stem + QStringLiteral("-Regular.ttf"), stem + QStringLiteral("-Bold.ttf"));
        if (families.script[i].isEmpty())
            return std::nullopt;
    }
    return families;
}

} // namespace

void ensureLoaded()
{
    // The static runs loadAll at most once; a failed load is kept, so every later call throws
    // again without retrying.
    static const std::optional<Families> families = loadAll();
    if (!families)
        throw AppException(QStringLiteral("The document fonts could not be loaded"));
    loaded = *families;
}

QString family()
{
    return loaded.latin;
}

QFont forText(const QFont &font, const QString &text)
{
    std::array<bool, scripts.size()> present{};
    bool any = false;
    for (const QChar c : text) {
        // For U+0B95, (0x0B95 - 0x0900) / 0x80 = 5, which is "Tamil"; characters below U+0900 are
        // excluded by the first test below.
        const char32_t block = (c.unicode() - firstBlock) / 0x80;
        if (c.unicode() >= firstBlock && block < scripts.size())
            any = present[block] = true;
    }
    if (!any)
        return font;
    QStringList families = font.families();
    // Script families follow the font's own, so its own face is still tried first.
    for (std::size_t i = 0; i < scripts.size(); ++i)
        if (present[i] && !loaded.script[i].isEmpty())
            families << loaded.script[i];
    QFont withScripts = font;
    withScripts.setFamilies(families);
    return withScripts;
}

} // namespace pdffonts
