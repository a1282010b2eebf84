/*
 * Builds the add or edit form for a tax rate and sends it. taxRateFromForm turns the fields into a
 * rate. save creates or updates that rate through the repository, and deactivate retires the
 * edited one. Both run under runUserAction, then refresh both rate lists with afterTaxRateChanged
 * and close the enclosing modal sheet. The repository is read from the provider container that was
 * current when the sheet was built.
 */
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/user_action.h"
#include "features/tax_rates/data/tax_rates_repository.h"
#include "features/tax_rates/presentation/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

std::optional<TaxRate> taxRateFromForm(const QString &name, const QString &rate, bool isDefault, const QString &id)
{
    const std::optional<Number> parsed = Number::parse(rate);
    if (name.trimmed().isEmpty() || !parsed)
        return std::nullopt;
    // The form has no active field. The rate returned here is marked active and keeps the trimmed
    // name.
    return TaxRate{id, name.trimmed(), *parsed, isDefault, true};
}

AddTaxRateSheet::AddTaxRateSheet(std::optional<TaxRate> existing, QWidget *parent)
    : QWidget(parent), _existing(std::move(existing)), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("addTaxRateSheet"));
    _buildForm();
}

void AddTaxRateSheet::_buildForm()
{
    // Editing decides the title, the save label, the filled-in fields and whether a Deactivate
    // button exists.
    const bool editing = _existing.has_value();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(14);
    col->addWidget(sheetparts::titleRow(QStringLiteral("percent"), editing ? QStringLiteral("Edit tax rate")
                                                                           : QStringLiteral("Add tax rate")));

    _name = new AppTextField(QStringLiteral("Name *"), {.hint = QStringLiteral("CGST, SGST, VAT, PST…")});
    _name->setObjectName(QStringLiteral("nameField"));
    _rate = new AppTextField(QStringLiteral("Rate (%) *"), {.keyboardType = AppTextField::KeyboardType::Decimal});
    _rate->setObjectName(QStringLiteral("rateField"));
    // switchRow hands the new switch back through _default, so _default can only be used after
    // this call.
    auto *switchRow = sheetparts::switchRow(QStringLiteral("Set as default"),
                                            QStringLiteral("Pre-selected when adding a new line item"), &_default);
    _default->setObjectName(QStringLiteral("defaultSwitch"));
    if (editing) {
        _name->setText(_existing->name);
        _rate->setText(_existing->rate.toString());
        _default->setChecked(_existing->isDefault);
    }
    col->addWidget(_name);
    col->addWidget(_rate);
    col->addWidget(switchRow);
    col->addSpacing(4);

    _saveButton = new AppButton(editing ? QStringLiteral("Save changes") : QStringLiteral("Add tax rate"),
                                [this] { save(); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("check"));
    col->addWidget(_saveButton);
    if (editing) {
        // When adding, _deactivateButton stays null, and the disableWhileBusy callbacks below then
        // do nothing.
        _deactivateButton = new AppButton(QStringLiteral("Deactivate tax rate"), [this] { deactivate(); });
        _deactivateButton->setObjectName(QStringLiteral("deactivateButton"));
        _deactivateButton->setOutlined(true);
        col->addWidget(_deactivateButton);
    }
}

void AddTaxRateSheet::_close()
{
    if (auto *sheet = ModalSheet::of(this))
        sheet->dismiss();
}

QCoro::Task<> AddTaxRateSheet::save()
{
    // A new rate carries an empty id; an edit keeps the existing rate's id.
    const std::optional<TaxRate> rate =
        taxRateFromForm(_name->text(), _rate->text(), _default->isChecked(), _existing ? _existing->id : QString());
    if (!rate) {
        AppSnack::error(this, QStringLiteral("Name and a valid rate are required"));
        return finishedUserAction();
    }
    auto repository = _container->read(taxRatesRepositoryProvider);
    return runUserAction(
        this, _saveButton,
        [repository, rate = *rate, existing = _existing] {
            return existing ? repository->update(existing->id, rate) : repository->create(rate);
        },
        [this](TaxRate) {
            // Both lists are invalidated before the sheet closes, so the screens reading them
            // fetch the change.
            afterTaxRateChanged(*_container);
            _close();
        },
        {.showBusy = sheetparts::disableWhileBusy(_deactivateButton)});
}

QCoro::Task<> AddTaxRateSheet::deactivate()
{
    // Only an edited rate can be deactivated. Otherwise a finished task is returned and nothing is
    // sent.
    if (!_existing)
        return finishedUserAction();
    auto repository = _container->read(taxRatesRepositoryProvider);
    return runUserAction(
        this, _saveButton, [repository, id = _existing->id] { return repository->deactivate(id); },
        [this] {
            afterTaxRateChanged(*_container);
            _close();
        },
        {.showBusy = sheetparts::disableWhileBusy(_deactivateButton)});
}

QCoro::Task<> showAddTaxRateSheet(QWidget *context, std::optional<TaxRate> existing)
{
    // The catalogue's forms are wider than the documents' sheets and sit on the light sheet colour.
    auto *sheet = new ModalSheet(context->window(), new AddTaxRateSheet(std::move(existing)), {.maxWidth = 640, .color = AppColors::sheet});
    return sheet->untilClosed();
}
