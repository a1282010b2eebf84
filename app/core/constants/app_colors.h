#pragma once

#include <QColor>

// The colour roles of the one light theme. Screens name a role, never a literal colour, so that a
// change of palette stays in this file.
namespace AppColors {

inline const QColor brand{0x3A, 0x3A, 0xE8};
inline const QColor text{0x0E, 0x12, 0x24};
inline const QColor ink{0x1A, 0x1A, 0x2E};
inline const QColor muted{0x8A, 0x90, 0xA6};
inline const QColor line{0xEE, 0xF0, 0xF7};
inline const QColor background{0xF5, 0xF6, 0xFA};
inline const QColor success{0x1A, 0x7A, 0x4A};
inline const QColor warning{0xB0, 0x6A, 0x00};
inline const QColor danger{0xC0, 0x24, 0x5E};
inline const QColor surface{0xFF, 0xFF, 0xFF};
inline const QColor secondary{0x00, 0xC2, 0xFF};

// Header gradient, top-left to bottom-right.
inline const QColor headerStart{0x1A, 0x1A, 0x9E};
inline const QColor headerMiddle{0x3A, 0x3A, 0xE8};
inline const QColor headerEnd{0x5E, 0x5F, 0xD6};

// The light start of the filled brand button's gradient.
inline const QColor brandLight{0x4A, 0x4A, 0xF0};
// Panel colour of modal sheets.
inline const QColor sheet{0xF8, 0xF9, 0xFF};

// Accents of the icon tiles on profile and settings cards.
inline const QColor tileTeal{0x00, 0x84, 0xB4};
inline const QColor tileIndigo{0x63, 0x66, 0xF1};
// The last of the client cards' accents (the others are roles above).
inline const QColor tileViolet{0x7C, 0x3A, 0xED};
// Dark start of the "New Invoice" card's green gradient (it ends in `success`).
inline const QColor deepGreen{0x06, 0x5F, 0x46};

// Quiet surfaces: the mode switch's track, hovered rows, the drag handles of sheets, a hovered
// field border, a pressed light control.
inline const QColor track{0xF1, 0xF2, 0xF8};
inline const QColor rowHover{0xF0, 0xF1, 0xFB};
inline const QColor handle{0xE2, 0xE4, 0xEE};
inline const QColor sheetHandle{0xD5, 0xD8, 0xE6};
inline const QColor lineHover{0xDA, 0xDD, 0xEB};
inline const QColor controlHover{0xE6, 0xE8, 0xF2};

// Document status chips: the text colour is a role above, the chip is tinted with one of these.
inline const QColor rejected{0xC0, 0x24, 0x24};
inline const QColor chipGrey{0xF4, 0xF6, 0xFB};
inline const QColor chipRose{0xFD, 0xEB, 0xF1};
inline const QColor chipAmber{0xFF, 0xF4, 0xE0};
inline const QColor chipSky{0xE8, 0xF5, 0xFF};
inline const QColor chipLavender{0xEE, 0xF0, 0xFF};
inline const QColor chipMint{0xE8, 0xF8, 0xF0};
inline const QColor chipRed{0xFD, 0xEB, 0xEB};
// The rate card's accent in the new-document sheet.
inline const QColor violet{0x7C, 0x3A, 0xED};

// `c` at the given opacity (0..1).
inline QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

} // namespace AppColors
