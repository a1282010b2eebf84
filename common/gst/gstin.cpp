/*
 * Checks a GSTIN's form and check character and extracts its state code; stateCodeOfGstin builds
 * on isValidGstin, which combines the shape test with the check computation.
 */
#include "gst/gstin.h"

#include "gst/gst_states.h"

#include <QRegularExpression>

namespace gst {

namespace {
const QString Alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

bool hasGstinShape(const QString &gstin)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z][0-9A-Z][0-9A-Z]$)"));
    return pattern.match(gstin).hasMatch();
}

QChar gstinCheckCharacter(const QString &firstFourteen)
{
    int sum = 0;
    // Characters past the fourteenth are ignored, a shorter input sums fewer, and a character
    // outside Alphabet counts as 0.
    for (int i = 0; i < 14 && i < firstFourteen.size(); ++i) {
        const int value = int(Alphabet.indexOf(firstFourteen.at(i)));
        const int product = qMax(value, 0) * (i % 2 == 0 ? 1 : 2);
        // The product's two base-36 digits are added: Z (35) at an odd position gives 70, so 1 +
        // 34 = 35.
        sum += product / 36 + product % 36;
    }
    return Alphabet.at((36 - sum % 36) % 36);
}

bool isValidGstin(const QString &gstin)
{
    // The shape test guarantees 15 characters before at(14) is read.
    return hasGstinShape(gstin) && gstinCheckCharacter(gstin.left(14)) == gstin.at(14);
}

QString stateCodeOfGstin(const QString &gstin)
{
    if (!isValidGstin(gstin) || !stateByCode(gstin.left(2)))
        return {};
    return gstin.left(2);
}

} // namespace gst
