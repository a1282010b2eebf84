#pragma once

#include "features/tax_rates/domain/tax_rate.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class QAbstractButton;

namespace state {
class ProviderContainer;
}

// The rate the form describes, or nothing when the trimmed name is empty or the rate is not a number
// (blanks around it are fine). No range check: 0 and negative rates are the service's to judge.
std::optional<TaxRate> taxRateFromForm(const QString &name, const QString &rate, bool isDefault, const QString &id);

// Adds a tax rate or edits `existing`: name, rate, "Set as default"; when editing also "Deactivate".
class AddTaxRateSheet : public QWidget {
    Q_OBJECT
public:
    explicit AddTaxRateSheet(std::optional<TaxRate> existing, QWidget *parent = nullptr);

    QCoro::Task<> save();
    QCoro::Task<> deactivate();

private:
    void _buildForm();
    void _close();

    std::optional<TaxRate> _existing;
    state::ProviderContainer *_container;
    AppTextField *_name;
    AppTextField *_rate;
    QAbstractButton *_default;
    AppButton *_saveButton;
    AppButton *_deactivateButton = nullptr;
};

// Opens the sheet over `context`'s window; completes when it closes.
QCoro::Task<> showAddTaxRateSheet(QWidget *context, std::optional<TaxRate> existing = std::nullopt);
