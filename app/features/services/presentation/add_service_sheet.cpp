/*
 * Builds the sheet that adds a service or edits one, and turns its fields into a create, update or
 * deactivate request. The form is laid out once in _buildForm. The constructor then watches the
 * tax rate list. Until a list arrives only the manual percentage field shows; after that,
 * _setRates keeps a TaxChoices in _tax and rebuilds the chips only when their keys or labels
 * change. Adding a rate from the chips opens another sheet, refetches the list and switches on
 * just the new rate. save and deactivate read the services repository from the container captured
 * at construction and close the modal sheet on success.
 */
#include "features/services/presentation/add_service_sheet.h"

#include "core/network/app_exception.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/user_action.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/services/data/services_repository.h"
#include "features/services/presentation/service_form.h"
#include "features/tax_rates/data/tax_rates_repository.h"
#include "features/tax_rates/presentation/add_tax_rate_sheet.h"
#include "features/tax_rates/presentation/sheet_parts.h"
#include "features/tax_rates/presentation/tax_rate_chips.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Supplies the word used in the manual tax field's caption. Falls back to "GST" when there is no
// business or its label is empty.
QString taxLabelOf(state::ProviderContainer &container)
{
    const AuthState auth = container.read(authControllerProvider);
    return auth.business && !auth.business->taxLabel.isEmpty() ? auth.business->taxLabel : QStringLiteral("GST");
}

// Creates a text field with an object name, so the field can be found by that name.
AppTextField *field(const char *name, const QString &label, AppTextField::Options options = {})
{
    auto *f = new AppTextField(label, options);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}
} // namespace

// Captures the current container once; every later read, invalidate and refetch goes through this
// pointer.
AddServiceSheet::AddServiceSheet(std::optional<Service> existing, QWidget *parent)
    : QWidget(parent), _existing(std::move(existing)), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("addServiceSheet"));
    _buildForm();
    // The callback uses _taxArea, _manualTax and the chips, so _buildForm must run before the
    // watch is set up.
    state::watch(this, taxRatesAllProvider, [this](const state::AsyncValue<QList<TaxRate>> &value) {
        // Until a list arrives the manual field stands in; a later refresh keeps the chips shown.
        if (const QList<TaxRate> *rates = value.valueOrNull())
            _setRates(*rates);
        else
            _showTax();
    });
}

void AddServiceSheet::_buildForm()
{
    // Editing decides the title, the save button's text and whether the deactivate button exists.
    // ServiceForm::from supplies the starting texts, with tax "18" for a new service.
    const bool editing = _existing.has_value();
    const ServiceForm initial = ServiceForm::from(_existing);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(12);
    col->addWidget(sheetparts::titleRow(QStringLiteral("receipt"), editing ? QStringLiteral("Edit service")
                                                                           : QStringLiteral("Add service")));
    _name = field("nameField", QStringLiteral("Service name *"));
    _description = field("descriptionField", QStringLiteral("Description (optional)"),
                         {.hint = QStringLiteral("Shown as subtitle on service card"), .maxLines = 2});
    col->addWidget(_name);
    col->addWidget(_description);

    col->addWidget(sheetparts::subHeading(QStringLiteral("Pricing")));
    _rate = field("rateField", QStringLiteral("Rate *"), {.keyboardType = AppTextField::KeyboardType::Decimal});
    _unit = field("unitField", QStringLiteral("Unit"), {.hint = QStringLiteral("Sqft, Rft, Nos…")});
    auto *pricing = new QHBoxLayout;
    pricing->setSpacing(12);
    pricing->addWidget(_rate, 1);
    pricing->addWidget(_unit, 1);
    col->addLayout(pricing);

    col->addWidget(sheetparts::subHeading(QStringLiteral("Tax & compliance")));
    _taxArea = new QVBoxLayout;
    _taxArea->setContentsMargins(0, 0, 0, 0);
    // The manual field sits inside _taxArea, so chips later added to the same layout appear in its
    // place.
    _manualTax = field("manualTaxField", taxLabelOf(*_container) + QStringLiteral(" rate (%)"),
                       {.keyboardType = AppTextField::KeyboardType::Decimal});
    _taxArea->addWidget(_manualTax);
    col->addLayout(_taxArea);
    _hsnSac = field("hsnSacField", QStringLiteral("HSN / SAC code"));
    col->addWidget(_hsnSac);

    // Texts are set only after every field exists. The tax field gets the stored total even when
    // chips later hide it.
    _name->setText(initial.name);
    _description->setText(initial.description);
    _rate->setText(initial.rate);
    _unit->setText(initial.unit);
    _manualTax->setText(initial.manualTaxRate);
    _hsnSac->setText(initial.hsnSac);

    col->addSpacing(4);
    _saveButton = new AppButton(editing ? QStringLiteral("Save changes") : QStringLiteral("Add to rate card"),
                                [this] { save(); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("check"));
    col->addWidget(_saveButton);
    // For a new service _deactivateButton stays null, and that null is what save passes to
    // disableWhileBusy.
    if (editing) {
        _deactivateButton = new AppButton(QStringLiteral("Deactivate service"), [this] { deactivate(); });
        _deactivateButton->setObjectName(QStringLiteral("deactivateButton"));
        _deactivateButton->setOutlined(true);
        col->addWidget(_deactivateButton);
    }
}

// nullopt means the list has not arrived, which is distinct from an empty set of selected rates.
std::optional<QSet<QString>> AddServiceSheet::selection() const
{
    if (!_tax)
        return std::nullopt;
    return _tax->selected();
}

// The first list creates _tax from the rates and the edited service. Later lists go through
// setRates with turnOn, the id _addTaxRate wants switched on, which is empty otherwise.
void AddServiceSheet::_setRates(const QList<TaxRate> &rates, const QString &turnOn)
{
    _rates = rates;
    if (!_tax)
        _tax = serviceTaxChoices(rates, _existing);
    else
        _tax->setRates(rates, turnOn);
    // The chips are made again only when what they offer changed.
    const bool shown = _chips != nullptr;
    QStringList offered;
    for (const TaxChoices::Chip &c : _tax->chips())
        offered << c.key + QLatin1Char('\n') + c.label;
    // Rebuild when the offered chips differ, or when the shown state disagrees with the choices:
    // chips still shown with no rates left, or no chips while rates exist. A first, empty list
    // matches the empty _offered, and shown (false) differs from isEmpty (true), so nothing is
    // built.
    if (offered != _offered || shown == _tax->isEmpty()) {
        _offered = offered;
        // Deleting the old chips takes them out of _taxArea; the new ones are appended to it.
        delete _chips;
        _chips = nullptr;
        if (!_tax->isEmpty()) {
            _chips = new TaxRateChips(_tax->chips(), [this](const QString &key) { _toggle(key); }, [this] { _addTaxRate(); });
            _taxArea->addWidget(_chips);
        }
    }
    _showTax();
}

void AddServiceSheet::_showTax()
{
    // The manual field shows only while there is no list or no rate on offer, matching
    // serviceFromForm, which reads that field when the choices are empty.
    _manualTax->setVisible(!_tax || _tax->isEmpty());
    if (_chips && _tax)
        _chips->setSelection(_tax->selected(), _tax->total());
}

void AddServiceSheet::_toggle(const QString &key)
{
    if (!_tax)
        return;
    _tax->toggle(key);
    _showTax();
}

QCoro::Task<> AddServiceSheet::_addTaxRate()
{
    // The sheet can be destroyed while either await is pending, so self is checked after each. The
    // container pointer is copied first so the refetch does not go through this.
    QPointer<AddServiceSheet> self = this;
    state::ProviderContainer *container = _container;
    // Ids known before the rate sheet opens, so the added rate can be told apart afterwards.
    QSet<QString> known;
    for (const TaxRate &r : std::as_const(_rates))
        known.insert(r.id);
    try {
        auto sheetClosed = showAddTaxRateSheet(this);
        co_await std::move(sheetClosed);
        if (!self)
            co_return;
        // Invalidated so that future() fetches the list anew, one that holds the rate just
        // created.
        container->invalidate(taxRatesAllProvider);
        auto fetched = container->future(taxRatesAllProvider);
        const QList<TaxRate> rates = co_await std::move(fetched);
        if (!self)
            co_return;
        // Only the rate just added is switched on; what the user switched off stays off.
        QString added;
        // If several unknown active rates appear, the last one in the list is turned on. If none
        // appears, added stays empty and nothing new is switched on.
        for (const TaxRate &r : rates)
            if (!known.contains(r.id) && r.isActive)
                added = r.id;
        _setRates(rates, added);
    } catch (...) {
        if (self)
            AppSnack::error(this, errorMessage(std::current_exception()));
    }
}

ServiceForm AddServiceSheet::_form() const
{
    // Field order follows ServiceForm: name, description, rate, unit, manual tax, HSN/SAC.
    return ServiceForm{_name->text(), _description->text(), _rate->text(), _unit->text(), _manualTax->text(), _hsnSac->text()};
}

void AddServiceSheet::_close()
{
    // Does nothing when the widget is not inside a ModalSheet.
    if (auto *sheet = ModalSheet::of(this))
        sheet->dismiss();
}

QCoro::Task<> AddServiceSheet::save()
{
    // Before the rate list arrives, a default TaxChoices stands in. The id is empty for a new
    // service.
    const std::optional<Service> service =
        serviceFromForm(_form(), _tax.value_or(TaxChoices()), _existing ? _existing->id : QString());
    // Invalid input stops here with a snack and an already finished action, without calling the
    // repository.
    if (!service) {
        AppSnack::error(this, QStringLiteral("Name and a valid rate are required"));
        return finishedUserAction();
    }
    auto repository = _container->read(servicesRepositoryProvider);
    return runUserAction(
        this, _saveButton,
        [repository, service = *service, existing = _existing] {
            return existing ? repository->update(existing->id, service) : repository->create(service);
        },
        [this](Service) {
            afterServiceChanged(*_container);
            _close();
        },
        {.showBusy = sheetparts::disableWhileBusy(_deactivateButton)});
}

QCoro::Task<> AddServiceSheet::deactivate()
{
    // Only an edited service can be deactivated, and only then does the button exist.
    if (!_existing)
        return finishedUserAction();
    auto repository = _container->read(servicesRepositoryProvider);
    return runUserAction(
        this, _saveButton, [repository, id = _existing->id] { return repository->deactivate(id); },
        [this] {
            afterServiceChanged(*_container);
            _close();
        },
        {.showBusy = sheetparts::disableWhileBusy(_deactivateButton)});
}

QCoro::Task<> showAddServiceSheet(QWidget *context, std::optional<Service> existing)
{
    // The catalogue's forms are wider than the documents' sheets and sit on the light sheet colour.
    auto *sheet = new ModalSheet(context->window(), new AddServiceSheet(std::move(existing)), {.maxWidth = 640, .color = AppColors::sheet});
    return sheet->untilClosed();
}
