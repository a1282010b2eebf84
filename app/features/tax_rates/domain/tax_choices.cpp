/*
 * Builds the tax chips for a form and keeps the set of chip keys that are on. forNew turns on the
 * default active rates. forStored sets the stored tax first, and build then turns on every chip
 * that tax matches. Once anything is toggled, total and components come from the chips that are on
 * instead of from the stored tax.
 */
#include "features/tax_rates/domain/tax_choices.h"

#include "features/tax_rates/domain/tax_selection.h"

namespace {

const QString kEnteredKey = QStringLiteral("entered");

// Each stored part gets a key from its position, so two unmatched parts never share a chip; index
// 2, for example, gives "stored:2".
QString storedKey(int index) { return QStringLiteral("stored:") + QString::number(index); }

bool sameTax(const TaxComponent &c, const TaxRate &r) { return c.name == r.name && c.rate.toDouble() == r.rate.toDouble(); }

QString rateLabel(const QString &name, const Number &rate) { return name + QStringLiteral(" (") + rate.toString() + QStringLiteral("%)"); }

QList<TaxRate> activeRates(const QList<TaxRate> &rates)
{
    QList<TaxRate> out;
    for (const TaxRate &r : rates)
        if (r.isActive)
            out.append(r);
    return out;
}

} // namespace

TaxChoices TaxChoices::forNew(const QList<TaxRate> &rates)
{
    TaxChoices choices;
    choices.build(rates);
    // Defaults are picked from active rates only, so an inactive default rate starts off.
    choices._selected = defaultRateIds(activeRates(rates));
    return choices;
}

TaxChoices TaxChoices::forStored(const QList<TaxRate> &rates, const StoredTax &stored)
{
    TaxChoices choices;
    // Set before build, because build reads it.
    choices._stored = stored;
    choices.build(rates);
    return choices;
}

// The active rates in their order, then a chip for each stored part that none of them is.
void TaxChoices::build(const QList<TaxRate> &rates)
{
    const QList<TaxRate> active = activeRates(rates);
    _chips.clear();
    for (const TaxRate &r : active)
        _chips.append({r.id, rateLabel(r.name, r.rate), r.rate, TaxComponent{r.name, r.rate}});
    if (!_stored)
        return;
    QSet<QString> on;
    for (int i = 0; i < _stored->components.size(); ++i) {
        const TaxComponent &c = _stored->components.at(i);
        // The first active rate with the same name and value takes the part. Two parts that match
        // one rate both land on that single chip.
        const auto match = std::find_if(active.cbegin(), active.cend(), [&](const TaxRate &r) { return sameTax(c, r); });
        if (match != active.cend()) {
            on.insert(match->id);
            continue;
        }
        _chips.append({storedKey(i), rateLabel(c.name, c.rate) + QStringLiteral(" · no longer in your rates"), c.rate, c});
        on.insert(storedKey(i));
    }
    // A stored tax of 0 with no parts gives no chip at all.
    const bool typed = _stored->components.isEmpty() && _stored->rate.toDouble() != 0;
    if (typed && !active.isEmpty()) {
        _chips.append({kEnteredKey, _stored->rate.toString() + QStringLiteral("% as entered"), _stored->rate, std::nullopt});
        on.insert(kEnteredKey);
    }
    // After a toggle, rebuilding leaves the user's selection alone.
    if (!_touched)
        _selected = on;
}

void TaxChoices::toggle(const QString &key)
{
    const auto chip = std::find_if(_chips.cbegin(), _chips.cend(), [&](const Chip &c) { return c.key == key; });
    // An unknown key does nothing and does not mark the choices touched.
    if (chip == _chips.cend())
        return;
    _touched = true;
    if (_selected.remove(key))
        return;
    // A typed percentage has no parts to sit beside named ones.
    const bool typed = !chip->component.has_value();
    // For example, with CGST and SGST on, turning on the "as entered" chip removes both. Turning a
    // named rate on removes the "as entered" chip.
    for (const Chip &other : std::as_const(_chips))
        if (other.component.has_value() == typed)
            _selected.remove(other.key);
    _selected.insert(key);
}

void TaxChoices::setRates(const QList<TaxRate> &rates, const QString &turnOn)
{
    // Saved before build, because build replaces the selection while nothing has been touched.
    const QSet<QString> before = _selected;
    build(rates);
    QSet<QString> kept;
    for (const Chip &c : std::as_const(_chips))
        if (before.contains(c.key))
            kept.insert(c.key);
    _selected = kept;
    if (!turnOn.isEmpty() && !_selected.contains(turnOn))
        toggle(turnOn);
}

Number TaxChoices::total() const
{
    if (_stored && !_touched)
        return _stored->rate;
    Number sum(0);
    for (const Chip &c : _chips)
        if (_selected.contains(c.key))
            sum = addNumbers(sum, c.rate);
    return sum;
}

QList<TaxComponent> TaxChoices::components() const
{
    if (_stored && !_touched)
        return _stored->components;
    QList<TaxComponent> out;
    for (const Chip &c : _chips)
        if (_selected.contains(c.key) && c.component)
            out.append(*c.component);
    return out;
}
