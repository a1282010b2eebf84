#pragma once

#include "features/documents/domain/line_item_fields.h"
#include "features/services/domain/service.h"
#include "features/tax_rates/domain/tax_choices.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class PickerField;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class Router;
class TaxRateChips;
namespace state {
class ProviderContainer;
}

// The form of one quotation or invoice line: optionally a rate card service (which fills the
// description, the price and the tax), the description, quantity and unit price, and the tax as
// named-rate chips, or as one typed percentage when the business has no named rates. It only makes
// the line; the builder decides where it goes.
class LineItemForm : public QWidget {
    Q_OBJECT
public:
    LineItemForm(Router *router, std::optional<LineItem> existing, QWidget *parent = nullptr);

    // "Add to document": the line, or the required-fields message when it does not read.
    void submit();
    // The rate card picker; its add-new entry adds a service and opens the picker again.
    QCoro::Task<> pickService();
    // Takes over the service with this id from the current list; nothing when it is not there.
    void applyService(const QString &serviceId);

    LineItemFields fields() const;
    // Unset until the tax rates first arrive.
    std::optional<QSet<QString>> selection() const;
    QList<TaxRate> rates() const { return _rates; }

    QString title() const;
    AppTextField *descriptionField() const { return _description; }
    AppTextField *quantityField() const { return _quantity; }
    AppTextField *unitPriceField() const { return _unitPrice; }
    AppTextField *manualTaxField() const { return _manualTax; }
    PickerField *servicePicker() const { return _servicePicker; }
    TaxRateChips *chips() const { return _chips; }
    QLabel *serviceTaxBox() const { return _serviceTax; }
    AppButton *submitButton() const { return _submitButton; }

signals:
    void submitted(const LineItem &line);

private:
    void _build();
    void _setServices(const QList<Service> &services);
    void _setRates(const QList<TaxRate> &rates, bool hasValue);
    void _showTax();
    void _toggle(const QString &id);
    QCoro::Task<> _addServiceThenPick();
    QCoro::Task<> _pickFrom(QList<Service> services);
    QCoro::Task<> _openTaxRates();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    std::optional<LineItem> _existing;
    QString _currency;
    QString _taxLabel;
    QList<Service> _services;
    QList<TaxRate> _rates;
    std::optional<TaxChoices> _tax; // unset until the tax rates first arrive
    QStringList _offered;           // the chips' keys and labels, to tell when they must be made again
    std::optional<QString> _serviceId;
    QList<TaxComponent> _serviceComponents;
    Number _serviceTaxRate;
    PickerField *_servicePicker = nullptr;
    AppTextField *_description = nullptr;
    AppTextField *_quantity = nullptr;
    AppTextField *_unitPrice = nullptr;
    AppTextField *_hsn = nullptr;
    bool _gstRegistered = false;
    QString _initialHsn;
    QVBoxLayout *_taxArea = nullptr;
    QLabel *_serviceTax = nullptr;
    TaxRateChips *_chips = nullptr;
    QWidget *_manualArea = nullptr;
    AppTextField *_manualTax = nullptr;
    QAbstractButton *_setUpRatesLink = nullptr;
    AppButton *_submitButton = nullptr;
};

// Opens the form in a sheet over `context`'s window and completes with the line, or nothing when the
// sheet was dismissed (or `context` went away). `router` opens the tax rates page from the form.
QCoro::Task<std::optional<LineItem>> showLineItemSheet(QWidget *context, Router *router,
                                                        std::optional<LineItem> existing = std::nullopt);
