#pragma once

#include "features/services/domain/service.h"
#include "features/tax_rates/domain/tax_choices.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class QVBoxLayout;
class TaxRateChips;
struct ServiceForm;

namespace state {
class ProviderContainer;
}

// Adds a service to the rate card or edits `existing` (then also "Deactivate service"). The tax is
// chosen from the business's tax rates as chips, or typed as one percentage when it has none.
class AddServiceSheet : public QWidget {
    Q_OBJECT
public:
    explicit AddServiceSheet(std::optional<Service> existing, QWidget *parent = nullptr);

    QCoro::Task<> save();
    QCoro::Task<> deactivate();

    // Unset until the tax rate list first arrives.
    std::optional<QSet<QString>> selection() const;
    TaxRateChips *chips() const { return _chips; }
    AppTextField *manualTaxField() const { return _manualTax; }

private:
    void _buildForm();
    void _setRates(const QList<TaxRate> &rates, const QString &turnOn = QString());
    void _showTax();
    void _toggle(const QString &id);
    QCoro::Task<> _addTaxRate();
    ServiceForm _form() const;
    void _close();

    std::optional<Service> _existing;
    state::ProviderContainer *_container;
    QList<TaxRate> _rates;
    std::optional<TaxChoices> _tax; // unset until the tax rate list first arrives
    AppTextField *_name;
    AppTextField *_description;
    AppTextField *_rate;
    AppTextField *_unit;
    AppTextField *_manualTax;
    AppTextField *_hsnSac;
    QVBoxLayout *_taxArea;
    TaxRateChips *_chips = nullptr;
    QStringList _offered; // the chips' keys and labels, to tell when they must be made again
    AppButton *_saveButton;
    AppButton *_deactivateButton = nullptr;
};

// Opens the sheet over `context`'s window; completes when it closes.
QCoro::Task<> showAddServiceSheet(QWidget *context, std::optional<Service> existing = std::nullopt);
