#pragma once

// The tax chips a form offers for a service or a line, and which of them are on. A record's stored
// tax is never changed behind the user's back: the form opens showing exactly what is stored, and
// saving without touching the chips gives that tax back to the paisa.

#include "core/utils/number.h"
#include "features/documents/domain/tax_component.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The tax a record keeps: its total and its named parts (none for a percentage typed as one number).
struct StoredTax {
    Number rate;
    QList<TaxComponent> components;
};

class TaxChoices {
public:
    struct Chip {
        QString key;   // the rate's id, or a key of its own for a stored tax that matches no rate
        QString label; // "CGST (9%)", "IGST (18%) · no longer in your rates", "18% as entered"
        Number rate;
        std::optional<TaxComponent> component; // none for a typed percentage
    };

    TaxChoices() = default;
    // A new record: the business's active rates, the defaults on.
    static TaxChoices forNew(const QList<TaxRate> &rates);
    // A stored record. A stored component equal to an active rate by name and value (9 equals 9.0)
    // turns that rate's chip on; any other component becomes a chip of its own, on, after the rates.
    // A typed percentage stored without components becomes an "as entered" chip, on, when the
    // business has active rates (without any, the form's percentage field holds it).
    static TaxChoices forStored(const QList<TaxRate> &rates, const StoredTax &stored);

    const QList<Chip> &chips() const { return _chips; }
    const QSet<QString> &selected() const { return _selected; }
    bool isEmpty() const { return _chips.isEmpty(); }

    // Switches a chip. A typed percentage and named rates do not mix: turning one on turns the
    // other kind off.
    void toggle(const QString &key);
    // The business's rates changed (one was added): the chips follow the new list, what was on
    // stays on, and `turnOn` (a rate's id, may be empty) is switched on as well.
    void setRates(const QList<TaxRate> &rates, const QString &turnOn = QString());

    // The stored tax while nothing was touched; else the plain sum of the chips that are on.
    Number total() const;
    // The stored components while nothing was touched; else the parts of the chips that are on.
    QList<TaxComponent> components() const;

private:
    void build(const QList<TaxRate> &rates);

    QList<Chip> _chips;
    QSet<QString> _selected;
    std::optional<StoredTax> _stored;
    bool _touched = false;
};
