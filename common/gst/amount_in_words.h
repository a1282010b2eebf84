#pragma once

#include <QString>

namespace gst {

// An amount in rupees as Indian invoices write it, in lakh and crore as ICU's en_IN spellout gives
// them, each word capitalised: 118000 → "Rupees One Lakh Eighteen Thousand Only", 12345678.90 →
// "Rupees One Crore Twenty-Three Lakh Forty-Five Thousand Six Hundred Seventy-Eight and Ninety Paise
// Only", 0.50 → "Rupees Zero and Fifty Paise Only". The amount is taken to the nearest paisa.
QString amountInWords(double rupees);

} // namespace gst
