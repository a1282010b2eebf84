/*
 * Edits one line item inside a modal sheet. The form takes currency, tax label and GST
 * registration from the money context, fills its fields from LineItemFields::from(existing), and
 * then watches the services and tax-rate providers. Tax is shown in one of three ways: a box with
 * the tax of a picked service, chips for named rates (unregistered businesses only, and only when
 * there are rates), or a typed rate field. Picking a service copies its description, price and HSN
 * into the fields. submit builds the line with lineFromFields and emits submitted, and
 * showLineItemSheet turns that signal into the result of its task.
 */
#include "features/documents/presentation/line_item_sheet.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/search_picker.h"
#include "features/documents/domain/tax_arithmetic.h"
#include "features/documents/presentation/builder_widgets.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/services/data/services_repository.h"
#include "features/services/presentation/add_service_sheet.h"
#include "features/tax_rates/data/tax_rates_repository.h"
#include "features/tax_rates/domain/tax_selection.h"
#include "features/tax_rates/presentation/sheet_parts.h"
#include "features/tax_rates/presentation/tax_rate_chips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

AppTextField *field(const char *name, const QString &label, AppTextField::KeyboardType keyboard = AppTextField::KeyboardType::Text)
{
    auto *f = new AppTextField(label, {.keyboardType = keyboard});
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// Each service's subtitle is its rate formatted in the form's currency.
SearchPicker<Service> rateCardPicker(const QList<Service> &services, const QString &currency)
{
    SearchPicker<Service> picker;
    picker.title = QStringLiteral("Pick from Rate Card");
    picker.items = services;
    picker.labelOf = [](const Service &s) { return s.name; };
    picker.subtitleOf = [currency](const Service &s) { return CurrencyFormatter::format(s.rate.toDouble(), currency); };
    picker.searchHint = QStringLiteral("Search services…");
    picker.addLabel = QStringLiteral("Add new service");
    return picker;
}

// Inactive services are dropped; this filtered list is what the picker offers after a new service
// has been added.
QList<Service> activeOnly(const QList<Service> &services)
{
    QList<Service> out;
    for (const Service &s : services)
        if (s.isActive)
            out.append(s);
    return out;
}

// "Tax: CGST 9% + SGST 9%" for a line from a service; its typed percentage when it has no parts.
QString serviceTaxText(const QList<TaxComponent> &components, const Number &rate)
{
    // Named components take precedence; a bare rate is shown only when it is non-zero, so a
    // service with rate 0 and no parts gets the "No tax set" text.
    if (!components.isEmpty())
        return taxSummary(components);
    if (rate.toDouble() != 0)
        return rate.toString() + QStringLiteral("%");
    return QStringLiteral("No tax set on this service");
}

} // namespace

LineItemForm::LineItemForm(Router *router, std::optional<LineItem> existing, QWidget *parent)
    : QWidget(parent), _router(router), _container(state::ProviderContainer::current()), _existing(std::move(existing))
{
    setObjectName(QStringLiteral("lineItemForm"));
    const docui::MoneyContext money = docui::currentMoneyContext();
    _currency = money.currency;
    _taxLabel = money.taxLabel;
    // Any registration value other than "none" counts as GST-registered.
    _gstRegistered = money.gstRegistration != QLatin1String("none");
    const LineItemFields initial = LineItemFields::from(_existing);
    _initialHsn = initial.hsnSac;
    _serviceId = initial.serviceId;
    _serviceComponents = initial.serviceComponents;
    _serviceTaxRate = initial.serviceTaxRate;
    _build();
    _description->setText(initial.description);
    _quantity->setText(initial.quantity);
    _unitPrice->setText(initial.unitPrice);
    // For a registered business's own existing line (one not taken from a service), the typed rate
    // is replaced in the next step by the line's stored total. For example, a line stored at 18 as
    // CGST 9 plus SGST 9 shows "18".
    _manualTax->setText(initial.manualTaxRate);
    // A registered business's line carries one GST rate; the place of supply splits it.
    if (_gstRegistered && _existing && !_serviceId)
        _manualTax->setText(_existing->taxRate.toString());
    _hsn->setText(initial.hsnSac);
    if (!_container)
        return;
    // Loading and failure count as empty lists: no rate card field, the typed percentage for tax.
    state::watch(this, servicesAllProvider, [this](const state::AsyncValue<QList<Service>> &value) {
        // A failed load is treated like an empty list, so the rate card picker stays hidden.
        const QList<Service> *services = value.valueOrNull();
        _setServices(services && !value.hasError() ? *services : QList<Service>());
    }, _container);
    state::watch(this, taxRatesAllProvider, [this](const state::AsyncValue<QList<TaxRate>> &value) {
        const QList<TaxRate> *rates = value.valueOrNull();
        // has is false while loading and on error, so _setRates keeps the list but does not create
        // the tax choices yet.
        const bool has = rates && !value.hasError();
        _setRates(has ? *rates : QList<TaxRate>(), has);
    }, _container);
    // The tax area is shown once here, to match the service state seeded from the existing line.
    _showTax();
}

QString LineItemForm::title() const { return _existing ? QStringLiteral("Edit line item") : QStringLiteral("Add line item"); }

void LineItemForm::_build()
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 4, 24, 28);
    col->setSpacing(12);
    col->addWidget(sheetparts::titleRow(QStringLiteral("receipt"), title()));

    _servicePicker = new PickerField(QStringLiteral("Pick from rate card (optional)"), QStringLiteral("doc-rate-card"),
                                     [this] { pickService(); });
    _servicePicker->setObjectName(QStringLiteral("servicePicker"));
    // The picker stays hidden until a non-empty service list arrives through _setServices.
    _servicePicker->hide();
    col->addWidget(_servicePicker);

    _description = field("descriptionField", QStringLiteral("Description *"));
    col->addWidget(_description);
    _quantity = field("quantityField", QStringLiteral("Quantity *"), AppTextField::KeyboardType::Decimal);
    _unitPrice = field("unitPriceField", QStringLiteral("Unit price *"), AppTextField::KeyboardType::Decimal);
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    numbers->addWidget(_quantity, 1);
    numbers->addWidget(_unitPrice, 1);
    col->addLayout(numbers);
    // A tax invoice names each line's HSN (goods) or SAC (services) code.
    _hsn = field("hsnSacField", QStringLiteral("HSN/SAC code"), AppTextField::KeyboardType::Number);
    // Only registered businesses see the HSN field; fields() ignores its text for everyone else.
    _hsn->setVisible(_gstRegistered);
    col->addWidget(_hsn);

    // The tax area holds the service box at index 0, the chips inserted at index 1 when there are
    // any, and the typed rate area last.
    _taxArea = new QVBoxLayout;
    _taxArea->setContentsMargins(0, 0, 0, 0);
    _taxArea->setSpacing(4);
    _serviceTax = new QLabel;
    _serviceTax->setObjectName(QStringLiteral("serviceTaxBox"));
    _serviceTax->setWordWrap(true);
    _serviceTax->setContentsMargins(14, 12, 14, 12);
    _serviceTax->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                                   .arg(AppColors::withOpacity(AppColors::brand, 0.07).name(QColor::HexArgb)));
    AppTextStyles::body().withColor(AppColors::ink).withSize(14).applyTo(_serviceTax);
    _taxArea->addWidget(_serviceTax);

    _manualArea = new QWidget;
    auto *manual = new QVBoxLayout(_manualArea);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(2);
    _manualTax = field("manualTaxField", _gstRegistered ? QStringLiteral("GST rate (%)") : _taxLabel + QStringLiteral(" rate (%)"),
                       AppTextField::KeyboardType::Decimal);
    auto *link = new builderui::TextAction(QStringLiteral("Set up named tax rates in Settings →"));
    link->setObjectName(QStringLiteral("setUpTaxRatesLink"));
    connect(link, &QAbstractButton::clicked, this, [this] { _openTaxRates(); });
    _setUpRatesLink = link;
    manual->addWidget(_manualTax);
    manual->addWidget(link, 0, Qt::AlignLeft);
    // A registered business gets no link to named rates; instead, a note explains how the place of
    // supply splits the single rate.
    if (_gstRegistered) {
        link->hide();
        auto *split = new QLabel(QStringLiteral("Charged as CGST + SGST within your state and as IGST to another state, "
                                                "by the place of supply."));
        split->setObjectName(QStringLiteral("gstSplitNote"));
        split->setWordWrap(true);
        AppTextStyles::muted().withSize(12).applyTo(split);
        manual->addWidget(split);
    }
    _taxArea->addWidget(_manualArea);
    col->addLayout(_taxArea);

    col->addSpacing(4);
    _submitButton = new AppButton(QStringLiteral("Add to document"), [this] { submit(); });
    _submitButton->setObjectName(QStringLiteral("addToDocumentButton"));
    _submitButton->setIconName(QStringLiteral("check"));
    col->addWidget(_submitButton);

    // Enter in any one-line field adds the line, as the button does.
    for (AppTextField *f : {_description, _quantity, _unitPrice, _hsn, _manualTax})
        connect(f, &AppTextField::submitted, this, [this] { submit(); });
}

LineItemFields LineItemForm::fields() const
{
    LineItemFields f;
    f.description = _description->text();
    f.quantity = _quantity->text();
    f.unitPrice = _unitPrice->text();
    f.manualTaxRate = _manualTax->text();
    f.serviceId = _serviceId;
    f.serviceComponents = _serviceComponents;
    f.serviceTaxRate = _serviceTaxRate;
    // An unregistered business's lines keep whatever code they had and gain none.
    f.hsnSac = _gstRegistered ? _hsn->text() : _initialHsn;
    return f;
}

void LineItemForm::_setServices(const QList<Service> &services)
{
    _services = services;
    // The picker shows only when there is at least one service to pick.
    _servicePicker->setVisible(!_services.isEmpty());
}

std::optional<QSet<QString>> LineItemForm::selection() const
{
    // There is no selection until the first rate list has arrived and the tax choices exist.
    if (!_tax)
        return std::nullopt;
    return _tax->selected();
}

void LineItemForm::_setRates(const QList<TaxRate> &rates, bool hasValue)
{
    _rates = rates;
    // Chosen once, from the first list that arrives (an empty one counts); a later list only
    // changes what is offered.
    if (hasValue && !_tax) {
        // The choices start from the line being edited and from what is currently typed in the
        // fields. For a new line of a registered business whose rate field is blank, zero or
        // unreadable, the total of the default rates is filled in: defaults of CGST 9 and SGST 9
        // give "18", while a typed 12 stays as it is.
        _tax = lineTaxChoices(_rates, _existing, fields());
        // A new line of a registered business starts at the total of the default rates.
        if (_gstRegistered && !_existing && Number::parse(_manualTax->text()).value_or(Number(0)).toDouble() == 0
            && _tax->total().toDouble() > 0)
            _manualTax->setText(_tax->total().toString());
    } else if (hasValue) {
        _tax->setRates(_rates);
    }
    // Registered businesses never get chips; only the service box or the typed rate is updated.
    if (_gstRegistered) {
        _showTax();
        return;
    }
    // Each chip is identified by its key and label, so chips are rebuilt only when the offered
    // rates change, never when the selection changes.
    QStringList offered;
    if (_tax)
        for (const TaxChoices::Chip &c : _tax->chips())
            offered << c.key + QLatin1Char('\n') + c.label;
    if (offered != _offered) {
        _offered = offered;
        // The old chips are deleted first; on the first pass _chips is null and the delete does
        // nothing.
        delete _chips;
        _chips = nullptr;
        // With no choices, no chips are made, and _showTax then shows the typed rate field.
        if (_tax && !_tax->isEmpty()) {
            _chips = new TaxRateChips(_tax->chips(), [this](const QString &key) { _toggle(key); });
            _chips->setObjectName(QStringLiteral("taxRateChips"));
            // Index 1 places the chips after the service box and before the typed rate area.
            _taxArea->insertWidget(1, _chips);
            // Chips sit between the description fields and the button in the Tab order.
            QWidget *before = _unitPrice->lineEdit();
            for (TaxRateChip *chip : _chips->chips()) {
                QWidget::setTabOrder(before, chip);
                before = chip;
            }
        }
    }
    _showTax();
}

void LineItemForm::_showTax()
{
    const bool service = _serviceId.has_value();
    _serviceTax->setVisible(service);
    if (service)
        _serviceTax->setText(QStringLiteral("Tax: ")
                             + (_gstRegistered ? QStringLiteral("GST ") + _serviceTaxRate.toString() + QStringLiteral("%")
                                               : serviceTaxText(_serviceComponents, _serviceTaxRate)));
    if (_chips && _tax) {
        _chips->setVisible(!service);
        _chips->setSelection(_tax->selected(), _tax->total());
    }
    // The typed rate shows only when there is no service and no chips. Registered businesses never
    // have chips, so for them it shows whenever no service is picked.
    _manualArea->setVisible(!service && !_chips);
}

void LineItemForm::_toggle(const QString &key)
{
    if (!_tax)
        return;
    _tax->toggle(key);
    _showTax();
}

void LineItemForm::applyService(const QString &serviceId)
{
    // An id that is not in the current list is ignored.
    const auto it = std::find_if(_services.cbegin(), _services.cend(), [&](const Service &s) { return s.id == serviceId; });
    if (it == _services.cend())
        return;
    // Only the description, the price and (for registered businesses) the HSN are rewritten.
    // Quantity and the typed rate keep what the user entered.
    const LineItemFields f = fields().withService(*it);
    _serviceId = f.serviceId;
    _serviceComponents = f.serviceComponents;
    _serviceTaxRate = f.serviceTaxRate;
    _description->setText(f.description);
    if (_gstRegistered)
        _hsn->setText(f.hsnSac);
    _unitPrice->setText(f.unitPrice);
    _servicePicker->setValue(it->name);
    _showTax();
}

QCoro::Task<> LineItemForm::pickService() { return _pickFrom(_services); }

QCoro::Task<> LineItemForm::_pickFrom(QList<Service> services)
{
    // The form can be destroyed while the picker is open, so self is checked after the await.
    QPointer<LineItemForm> self = this;
    SearchPicker<Service> picker = rateCardPicker(services, _currency);
    // "Add new service" runs the add-then-pick flow, but only while the form still exists.
    picker.onAddNew = [self] {
        if (self)
            self->_addServiceThenPick();
    };
    auto picking = showSearchPicker(this, std::move(picker));
    const std::optional<Service> picked = co_await std::move(picking);
    if (self && picked)
        applyService(picked->id);
}

QCoro::Task<> LineItemForm::_addServiceThenPick()
{
    QPointer<LineItemForm> self = this;
    QPointer<state::ProviderContainer> container = _container;
    try {
        auto adding = showAddServiceSheet(this);
        co_await std::move(adding);
        // Both the form and the container may have gone while the add-service sheet was open.
        if (!self || !container)
            co_return;
        // Invalidating before asking for the future forces a fresh fetch that includes the new
        // service.
        container->invalidate(servicesAllProvider);
        auto fetching = container->future(servicesAllProvider);
        const QList<Service> fresh = co_await std::move(fetching);
        if (!self)
            co_return;
        // The list is applied straight away instead of waiting for the provider watch, so the
        // picker that reopens next already sees the new service.
        _setServices(fresh);
        // The picker reopens on the active services only.
        auto picking = _pickFrom(activeOnly(fresh));
        co_await std::move(picking);
    } catch (...) {
        // A list that does not come back leaves the form as it was, without the picker.
    }
}

QCoro::Task<> LineItemForm::_openTaxRates()
{
    // The tax rates page opens over the builder; the sheet steps aside until it closes, so nothing
    // typed here is lost on the way.
    QPointer<LineItemForm> self = this;
    // The sheet is looked up before the await, while the form is still in it.
    QPointer<ModalSheet> sheet = ModalSheet::of(this);
    // Without a router, nothing is hidden and no page is opened.
    if (!_router)
        co_return;
    if (sheet)
        sheet->hide();
    auto visiting = _router->pushForResult(QStringLiteral("/tax-rates"));
    co_await std::move(visiting);
    // The sheet comes back only if it still exists and was not dismissed meanwhile, and focus
    // returns to the link the user clicked.
    if (self && sheet && !sheet->isDismissed()) {
        sheet->show();
        sheet->raise();
        _setUpRatesLink->setFocus(Qt::OtherFocusReason);
    }
}

void LineItemForm::submit()
{
    // A registered business's typed line takes the typed GST rate, not the named rates.
    const TaxChoices tax = _gstRegistered ? TaxChoices() : _tax.value_or(TaxChoices());
    // An edited line keeps its id so that it replaces the same line; a new line gets none.
    const std::optional<LineItem> line = lineFromFields(fields(), tax, _existing ? _existing->id : std::nullopt);
    if (!line) {
        // lineFromFields gives nothing when the required fields do not read, and the form stays
        // open with an error.
        AppSnack::error(this, lineFieldsRequiredMessage, {_submitButton});
        return;
    }
    emit submitted(*line);
}

QCoro::Task<std::optional<LineItem>> showLineItemSheet(QWidget *context, Router *router, std::optional<LineItem> existing)
{
    auto *form = new LineItemForm(router, std::move(existing));
    // The sheet is placed on the window, so it covers the whole window and not just the screen
    // that opened it.
    auto *sheet = new ModalSheet(context->window(), form);
    PendingResult<LineItem> result;
    result.closeWhenDestroyed(sheet);
    // The sheet sits on the window, not on the screen that opened it: it goes when that screen goes.
    QObject::connect(context, &QObject::destroyed, sheet, [sheet] { sheet->dismiss(); });
    // The result is captured by copy in a mutable lambda. It is answered before dismissing, so the
    // waiting task gets the line before the sheet closes.
    QObject::connect(form, &LineItemForm::submitted, sheet, [result, sheet](const LineItem &line) mutable {
        result.answer(line);
        sheet->dismiss();
    });
    // Focus goes to the description so typing starts there as soon as the sheet opens.
    form->descriptionField()->lineEdit()->setFocus(Qt::OtherFocusReason);
    return result.wait();
}
