/*
 * The quotation and invoice builder screen. It holds the edited DocumentDraft in _state and
 * compares it with _initial to detect unsaved edits. Its lines are mirrored in two views: a list
 * of LineCards for narrow windows and a LineGrid table for wide ones. Edits go through addLine,
 * replaceLine, removeLine, setClient, setPlaceOfSupply and setTaxExempt, which change _state first
 * and then refresh the cards, the grid model when wide, the totals and the header. _state.lines,
 * _cards and _keys are kept index-aligned. Saving validates the draft, stores it through the
 * repositories and routes to the saved record.
 */
#include "features/documents/presentation/builder_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/header_band.h"
#include "core/widgets/labeled_combo.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/search_picker.h"
#include "core/widgets/user_action.h"
#include "features/clients/data/clients_providers.h"
#include "features/documents/data/documents_providers.h"
#include "features/documents/data/invoices_repository.h"
#include "features/documents/data/quotations_repository.h"
#include "features/documents/presentation/builder_widgets.h"
#include "features/documents/presentation/draft_store.h"
#include "features/documents/presentation/document_widgets.h"
#include "features/documents/presentation/line_grid.h"
#include "features/documents/presentation/line_item_sheet.h"
#include "features/services/data/services_repository.h"
#include "features/tax_rates/data/tax_rates_repository.h"
#include "features/tax_rates/domain/tax_choices.h"
#include "features/tax_rates/presentation/sheet_parts.h"

#include "gst/gst_states.h"
#include "gst/gst_supply.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool isQuotation(DocumentType kind) { return kind == DocumentType::quotation; }

// Builds the client picker without its add action; _pickClientFrom wires that action, because it
// needs the screen.
SearchPicker<Client> clientPicker(const QList<Client> &clients)
{
    SearchPicker<Client> picker;
    picker.title = QStringLiteral("Select Client");
    picker.items = clients;
    picker.labelOf = [](const Client &c) { return c.name; };
    picker.subtitleOf = [](const Client &c) { return c.email.value_or(QString()); };
    picker.searchHint = QStringLiteral("Search by name or email…");
    picker.addLabel = QStringLiteral("Add new client");
    return picker;
}

// Asked by leave only when the draft differs from what was opened; marked as danger because
// confirming throws the edits away.
AppDialog::Confirm discardQuestion(DocumentType kind)
{
    AppDialog::Confirm q;
    q.title = QStringLiteral("Discard changes?");
    q.message = isQuotation(kind) ? QStringLiteral("What you changed in this quotation will be lost.")
                                  : QStringLiteral("What you changed in this invoice will be lost.");
    q.confirmLabel = QStringLiteral("Discard");
    q.cancelLabel = QStringLiteral("Keep editing");
    q.danger = true;
    return q;
}

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    AppTextStyles::muted().withSize(13).withWeight(600).withColor(AppColors::ink).applyTo(label);
    return label;
}

} // namespace

BuilderScreen::BuilderScreen(Router &router, DocumentType kind, std::optional<Quotation> quotation,
                             std::optional<Invoice> invoice, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("builderScreen"));
    docui::paintPageBackground(this);
    // The draft starts from the quotation when one is given, else from the invoice, else empty for
    // `kind`.
    if (quotation)
        _initial = DocumentDraft::of(*quotation);
    else if (invoice)
        _initial = DocumentDraft::of(*invoice);
    else
        _initial = DocumentDraft::empty(kind);
    // The kind is forced to the screen's kind even when a record was passed in.
    _initial.kind = kind;
    const docui::MoneyContext money = docui::currentMoneyContext();
    _currency = money.currency;
    _taxLabel = money.taxLabel;
    _gstRegistration = money.gstRegistration;
    _businessState = money.stateCode;
    // The client comes from the record being edited; a new document passes no client to supplyFor.
    const std::optional<Client> client = quotation ? std::optional<Client>(quotation->client)
                                         : invoice ? std::optional<Client>(invoice->client)
                                                   : std::nullopt;
    // The place of supply is settled before _state is copied, so the place set here counts as
    // unchanged rather than as an edit.
    _initial.supply = supplyFor(_initial.supply, _gstRegistration, _businessState, client);
    // _state starts equal to _initial; hasUnsavedChanges compares the two.
    _state = _initial;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());
    col->addWidget(_buildBody(), 1);
    col->addWidget(_buildSaveBar());
    // The band and the bar line up with the cards, whether or not the body shows its scroll bar.
    auto *body = findChild<QScrollArea *>(QStringLiteral("builderScroll"));
    // The body's own column is skipped, since it is the one the others are aligned to.
    for (ContentColumn *column : std::as_const(_columns))
        if (column != body->widget())
            column->alignWith(body);

    // Cards for the stored lines are made directly rather than through addLine, which would append
    // each line to _state.lines a second time.
    for (const LineItem &line : _state.lines) {
        auto *card = _makeCard(line);
        _cards.append(card);
        // Each line gets a key at the same index, keeping the keys, cards and lines aligned.
        _keys.append(_nextKey++);
        _lineList->addWidget(card);
    }
    _notes->setText(_state.notes);
    // The refreshes run only after every widget they touch has been built.
    _linesChanged();
    _refreshClientField();
    _refreshDate();
    _refreshSupply();

    // Without a container nothing is watched, and save stops right after validation.
    if (_container) {
        state::watch(this, clientsAllProvider, [this](const state::AsyncValue<QList<Client>> &value) {
            const QList<Client> *clients = value.valueOrNull();
            // A failed or still-loading list counts as no clients, which switches the field to its
            // "add one" placeholder.
            _clients = clients && !value.hasError() ? *clients : QList<Client>();
            _refreshClientField();
        }, _container);
        // Kept warm for the line form, which picks from it.
        state::watch(this, servicesAllProvider, [](const auto &) {}, _container);
        // The tax a first row of the table starts with.
        state::watch(this, taxRatesAllProvider, [this](const state::AsyncValue<QList<TaxRate>> &value) {
            const QList<TaxRate> *rates = value.valueOrNull();
            // Used only by addBlankLine for the first row's default tax; an error leaves no
            // defaults.
            _rates = rates && !value.hasError() ? *rates : QList<TaxRate>();
        }, _container);
    }
    // The back key goes through leave, so it asks before dropping edits.
    BackKeys::interceptFor(this, [this] { leave(); });
}

QWidget *BuilderScreen::_buildHeader()
{
    auto *band = new HeaderBand;
    band->setObjectName(QStringLiteral("builderHeader"));
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(headerBackButton(HeaderBack::Square, this, [this] { leave(); }), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The title and subtitle are kept as members so _refreshHeader can update them later.
    _title = new QLabel(titleText());
    _title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading().withColor(Qt::white).applyTo(_title);
    _subtitle = new QLabel;
    _subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    AppTextStyles::muted().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(_subtitle);
    titles->addWidget(_title);
    titles->addWidget(_subtitle);
    row->addLayout(titles, 1);
    auto *bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(0, 18, 0, 24);
    auto *column = new ContentColumn(inner); // lined up with the cards below
    _columns.append(column);
    bandCol->addWidget(column);
    return band;
}

QWidget *BuilderScreen::_buildBody()
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("builderColumn"));
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 20, 0, 24);
    col->setSpacing(12);
    col->addWidget(_buildClientCard());
    col->addWidget(_buildLinesSection());
    col->addWidget(_buildNotesCard());
    col->addWidget(_buildTaxExemptCard());
    _totals = new docui::DocCard;
    _totals->setObjectName(QStringLiteral("totalsCard"));
    _totalsRows = new builderui::TotalsView;
    _totals->column()->addWidget(_totalsRows);
    col->addWidget(_totals);
    col->addStretch(1);

    // The scroll area wraps the column in a ContentColumn, which is recorded below so width
    // changes reach it.
    QScrollArea *scroll = ContentColumn::scrolled(column, QStringLiteral("builderScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    // The cast treats the scroll area's widget as the ContentColumn that ContentColumn::scrolled
    // put there.
    _columns.append(static_cast<ContentColumn *>(scroll->widget()));
    return scroll;
}

QWidget *BuilderScreen::_buildClientCard()
{
    auto *card = new docui::DocCard;
    card->setObjectName(QStringLiteral("clientCard"));
    card->column()->setSpacing(8);
    card->column()->addWidget(fieldLabel(QStringLiteral("Client *")));
    _clientField = new PickerField(QStringLiteral("Search and select a client"), QStringLiteral("people-outlined"),
                                   [this] { pickClient(); });
    _clientField->setObjectName(QStringLiteral("clientPicker"));
    card->column()->addWidget(_clientField);
    // Supply widgets are built only for a draft with supply data; _refreshSupply checks _supplyBox
    // before touching them.
    if (_state.supply) {
        // Where the supply goes decides the tax: CGST + SGST within the state, IGST across states.
        _supplyBox = new QWidget;
        auto *supplyCol = new QVBoxLayout(_supplyBox);
        supplyCol->setContentsMargins(0, 6, 0, 0);
        supplyCol->setSpacing(4);
        _placeOfSupply = new QComboBox;
        addGstStates(_placeOfSupply);
        supplyCol->addWidget(labeledCombo(QStringLiteral("Place of supply"), _placeOfSupply, QStringLiteral("placeOfSupplyField")));
        _supplyKind = new QLabel;
        _supplyKind->setObjectName(QStringLiteral("supplyText"));
        _supplyKind->setWordWrap(true);
        AppTextStyles::muted().withSize(13).applyTo(_supplyKind);
        supplyCol->addWidget(_supplyKind);
        // activated fires only on the user's choice, so the setCurrentIndex call in _refreshSupply
        // does not loop back here.
        connect(_placeOfSupply, &QComboBox::activated, this,
                [this](int index) { setPlaceOfSupply(_placeOfSupply->itemData(index).toString()); });
        card->column()->addWidget(_supplyBox);
    }
    card->column()->addSpacing(6);
    card->column()->addWidget(fieldLabel(isQuotation(_state.kind) ? QStringLiteral("Valid until (optional)")
                                                                  : QStringLiteral("Due date (optional)")));
    _dateBox = new builderui::DateBox;
    connect(_dateBox, &QAbstractButton::clicked, this, [this] { pickDate(); });
    // Clearing the box removes the date from the draft.
    connect(_dateBox, &builderui::DateBox::cleared, this, [this] { setDate(std::nullopt); });
    card->column()->addWidget(_dateBox);
    return card;
}

QWidget *BuilderScreen::_buildLinesSection()
{
    auto *section = new QWidget;
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(docui::sectionLabel(QStringLiteral("Line items")), 1);
    auto *add = new builderui::TextAction(QStringLiteral("Add item"), QStringLiteral("add"));
    add->setObjectName(QStringLiteral("addItemButton"));
    // -1 asks openLineForm for a new line.
    connect(add, &QAbstractButton::clicked, this, [this] { openLineForm(-1); });
    _addItem = add;
    add->setToolTip(QStringLiteral("Add a line from your services or of your own"));
    auto *addRow = new builderui::TextAction(QStringLiteral("Add row"), QStringLiteral("add"));
    addRow->setObjectName(QStringLiteral("addRowButton"));
    addRow->setToolTip(QStringLiteral("Add a row to type into (Enter on the last row)"));
    // "Add row" belongs to the wide table; _setWide shows it.
    addRow->hide();
    connect(addRow, &QAbstractButton::clicked, this, [this] { addBlankLine(); });
    _addRow = addRow;
    heading->addWidget(addRow);
    heading->addSpacing(12);
    heading->addWidget(add);
    col->addLayout(heading);

    _emptyLines = new docui::DocCard;
    _emptyLines->setObjectName(QStringLiteral("noItemsPlaceholder"));
    auto *emptyCol = static_cast<docui::DocCard *>(_emptyLines)->column();
    emptyCol->setContentsMargins(18, 22, 18, 22);
    auto *none = new QLabel(QStringLiteral("No items yet"));
    none->setObjectName(QStringLiteral("noItemsTitle"));
    none->setAlignment(Qt::AlignCenter);
    AppTextStyles::body().withWeight(600).withColor(AppColors::ink).applyTo(none);
    auto *hint = new QLabel(QStringLiteral("Click \"Add item\" to add services or custom lines"));
    hint->setObjectName(QStringLiteral("noItemsHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    AppTextStyles::muted().withSize(13).applyTo(hint);
    emptyCol->addWidget(none);
    emptyCol->addWidget(hint);
    col->addWidget(_emptyLines);

    _cardList = new QWidget;
    _cardList->setObjectName(QStringLiteral("lineList"));
    _lineList = new QVBoxLayout(_cardList);
    _lineList->setContentsMargins(0, 0, 0, 0);
    _lineList->setSpacing(8);
    col->addWidget(_cardList);

    _gridModel = new builderui::LineTableModel(_currency, _taxLabel, _state.supply.has_value());
    _grid = new builderui::LineGrid(_gridModel);
    // Cell edits in the table come back as whole lines and go through replaceLine, like edits from
    // the form.
    connect(_gridModel, &builderui::LineTableModel::lineEdited, this, [this](int row, const LineItem &line) { replaceLine(row, line); });
    connect(_grid, &builderui::LineGrid::addRowRequested, this, [this] { addBlankLine(); });
    connect(_grid, &builderui::LineGrid::removeRequested, this, [this](int row) { removeLine(row); });
    connect(_grid, &builderui::LineGrid::lineFormRequested, this, [this](int row) { openLineForm(row); });
    auto *gridCard = new docui::DocCard;
    gridCard->setObjectName(QStringLiteral("lineGridCard"));
    gridCard->column()->setContentsMargins(12, 8, 12, 8);
    gridCard->column()->addWidget(_grid);
    _gridCard = gridCard;
    // Stays hidden until _linesChanged or _setWide finds a wide window with lines.
    _gridCard->hide();
    col->addWidget(_gridCard);
    return section;
}

QWidget *BuilderScreen::_buildNotesCard()
{
    auto *card = new docui::DocCard;
    card->setObjectName(QStringLiteral("notesCard"));
    card->column()->addWidget(fieldLabel(QStringLiteral("Notes (optional)")));
    _notes = new AppTextField(QStringLiteral("e.g. Payment terms, special instructions…"),
                              {.maxLines = 3, .keyboardType = AppTextField::KeyboardType::Multiline});
    _notes->setObjectName(QStringLiteral("notesField"));
    card->column()->addWidget(_notes);
    return card;
}

QWidget *BuilderScreen::_buildTaxExemptCard()
{
    auto *card = new docui::DocCard;
    card->setObjectName(QStringLiteral("taxExemptCard"));
    // A draft with supply data gets GST wording: export under LUT, plus a reverse-charge switch.
    const QString exemptLabel = _state.supply ? QStringLiteral("Export / SEZ under LUT") : QStringLiteral("Tax exempt (export)");
    const QString exemptNote = _state.supply ? QStringLiteral("No GST is charged; the LUT reference is printed")
                                             : QStringLiteral("No ") + _taxLabel + QStringLiteral(" is applied to this document");
    card->column()->addWidget(sheetparts::switchRow(exemptLabel, exemptNote, &_taxExempt));
    _taxExempt->setObjectName(QStringLiteral("taxExemptSwitch"));
    _taxExempt->setAccessibleName(exemptLabel);
    if (_state.supply) {
        card->column()->addWidget(sheetparts::switchRow(QStringLiteral("Tax payable on reverse charge"),
                                                        QStringLiteral("The recipient pays the GST"), &_reverseCharge));
        _reverseCharge->setObjectName(QStringLiteral("reverseChargeSwitch"));
        _reverseCharge->setAccessibleName(QStringLiteral("Tax payable on reverse charge"));
        _reverseCharge->setFocusPolicy(Qt::StrongFocus);
        _reverseCharge->setChecked(_state.supply->reverseCharge);
        // Only the draft flag changes here; no lines or totals are refreshed.
        connect(_reverseCharge, &QAbstractButton::toggled, this, [this](bool on) {
            if (_state.supply)
                _state.supply->reverseCharge = on;
        });
    }
    // The switch is set before it is connected, so the starting state does not run setTaxExempt.
    _taxExempt->setChecked(_state.taxExempt);
    _taxExempt->setFocusPolicy(Qt::StrongFocus);
    connect(_taxExempt, &QAbstractButton::toggled, this, [this](bool on) { setTaxExempt(on); });
    return card;
}

QWidget *BuilderScreen::_buildSaveBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("saveBar"));
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, AppColors::surface);
    bar->setPalette(pal);
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 12, 0, 14);
    // Editing an existing record labels the button as a save instead of a create.
    const bool editing = _state.isEditing();
    _saveButton = new AppButton(editing ? QStringLiteral("Save changes")
                                        : (isQuotation(_state.kind) ? QStringLiteral("Create quotation")
                                                                    : QStringLiteral("Create invoice")),
                                [this] { save(); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setToolTip(AppKeys::withKey(_saveButton->text(), AppKeys::save()));
    // The shortcut saves only when the button itself would take a press.
    AppKeys::attach(this, AppKeys::save(), [this] {
        if (_saveButton->acceptsPresses())
            save();
    });
    _saveButton->setIconName(isQuotation(_state.kind) ? QStringLiteral("document-outlined") : QStringLiteral("doc-invoice"));
    row->addWidget(_saveButton);
    auto *col = new QVBoxLayout(bar);
    col->setContentsMargins(0, 0, 0, 0);
    auto *column = new ContentColumn(inner);
    _columns.append(column);
    col->addWidget(column);
    return bar;
}

builderui::LineCard *BuilderScreen::_makeCard(const LineItem &line)
{
    // A registered business's card shows the tax as the place of supply splits it.
    auto *card = new builderui::LineCard(_shownLine(line), _currency, _taxLabel);
    // Found by the card, not by a position that a removal before it would change.
    connect(card, &builderui::LineCard::editRequested, this, [this, card] { openLineForm(int(_cards.indexOf(card))); });
    connect(card, &builderui::LineCard::removeRequested, this, [this, card] {
        const int at = int(_cards.indexOf(card));
        if (at >= 0)
            removeLine(at);
    });
    return card;
}

QString BuilderScreen::titleText() const
{
    // Uses _initial, so the title follows how the screen was opened, not later edits.
    if (_initial.isEditing())
        return isQuotation(_initial.kind) ? QStringLiteral("Edit Quotation") : QStringLiteral("Edit Invoice");
    return isQuotation(_initial.kind) ? QStringLiteral("New Quotation") : QStringLiteral("New Invoice");
}

QString BuilderScreen::subtitleText() const
{
    if (_state.clientId)
        return QStringLiteral("For ") + _state.clientName;
    return isQuotation(_state.kind) ? QStringLiteral("Send a priced proposal") : QStringLiteral("Bill a client for work done");
}

// The draft as it would be saved: the notes are read from the field at this moment, and blank
// table rows are dropped.
DocumentDraft BuilderScreen::draft() const
{
    DocumentDraft d = _state;
    d.notes = _notes->text();
    // A row of the table left as it was added is no line.
    d.lines.removeIf([](const LineItem &line) { return isBlankLine(line); });
    return d;
}

// Blank rows are dropped before comparing, so adding an empty row alone is not an unsaved change.
bool BuilderScreen::hasUnsavedChanges() const { return draft() != _initial; }

void BuilderScreen::addLine(const LineItem &line)
{
    auto *card = _makeCard(line);
    // The line, its key and its card are appended together to keep their indices aligned.
    _state.lines.append(line);
    _keys.append(_nextKey++);
    _cards.append(card);
    _lineList->addWidget(card);
    // The table follows the lines only while it is on screen; a narrow window fills it when it widens.
    if (_wide)
        _gridModel->insertLine(_gridModel->rowCount(), line, _shownLine(line));
    // Only the card list animates; a row added to the grid appears without animation.
    if (!_wide)
        card->playEntrance();
    _linesChanged();
    // New cards land at the end of the tab chain, so the order is rebuilt.
    _fixTabOrder();
}

void BuilderScreen::addBlankLine()
{
    const int last = int(_state.lines.size()) - 1;
    if (last >= 0 && isBlankLine(_state.lines.at(last))) {
        // One empty row to type into is enough.
        _grid->editRow(last);
        return;
    }
    LineItem line;
    line.description = QString();
    // A new row copies the previous row's tax, so a table of 18% lines gets another 18% row. The
    // very first row takes the default chips of the loaded rates, or no tax when none have loaded.
    if (last >= 0) {
        line.taxRate = _state.lines.at(last).taxRate;
        line.taxComponents = _state.lines.at(last).taxComponents;
    } else if (!_rates.isEmpty()) {
        const TaxChoices defaults = TaxChoices::forNew(_rates);
        line.taxRate = defaults.total();
        line.taxComponents = defaults.components();
    }
    addLine(line);
    // In the narrow view the blank line only gets a card; no editor opens.
    if (_wide)
        _grid->editRow(int(_state.lines.size()) - 1);
}

void BuilderScreen::replaceLine(int index, const LineItem &line)
{
    // Indices outside the lines are ignored.
    if (index < 0 || index >= _state.lines.size())
        return;
    _state.lines[index] = line;
    _showLine(index);
    _linesChanged();
}

void BuilderScreen::removeLine(int index)
{
    if (index < 0 || index >= _state.lines.size())
        return;
    _state.lines.removeAt(index);
    _keys.removeAt(index);
    builderui::LineCard *card = _cards.takeAt(index);
    // Focus is checked before the row and the card go, since removing them moves focus elsewhere.
    const bool gridHadFocus = _grid->hasFocus() || _grid->isAncestorOf(QApplication::focusWidget());
    // The grid model holds rows only while the window is wide, so only then is a row removed from
    // it.
    if (_wide)
        _gridModel->removeLine(index);
    const bool hadFocus = card->hasFocus() || card->isAncestorOf(QApplication::focusWidget());
    card->hide();
    // Deleted later rather than now, because this can run from the card's own removeRequested
    // signal.
    card->deleteLater();
    _linesChanged();
    _fixTabOrder();
    // The keyboard stays in the list: on the line that took this one's place, or on "Add item".
    if (hadFocus) {
        // Focus goes to the card now at the same index, or to the last card when the removed one
        // was last. With 3 cards, removing index 2 focuses index qMin(2, 1) = 1.
        QWidget *next = _cards.isEmpty() ? static_cast<QWidget *>(_addItem) : _cards.at(qMin(index, int(_cards.size()) - 1));
        next->setFocus(Qt::OtherFocusReason);
    }
    if (gridHadFocus) {
        if (_state.lines.isEmpty())
            _addRow->setFocus(Qt::OtherFocusReason);
        else
            _grid->setCurrentIndex(_gridModel->index(qMin(index, int(_state.lines.size()) - 1), 0));
    }
}

void BuilderScreen::setClient(const Client &client)
{
    _state.clientId = client.id;
    _state.clientName = client.name;
    // The client's state can change the place of supply, and with it the tax shown on every line.
    _setSupplyFor(client);
    _refreshClientField();
    _refreshHeader();
}

void BuilderScreen::_setSupplyFor(const std::optional<Client> &client)
{
    // Without supply data, the client has no effect on tax.
    if (!_state.supply)
        return;
    const QString before = _state.supply->place;
    _state.supply = supplyFor(_state.supply, _gstRegistration, _businessState, client);
    // Lines and totals are redrawn only when the place actually moved; the supply label is
    // refreshed either way.
    if (_state.supply->place != before) {
        for (int i = 0; i < _cards.size(); ++i)
            _showLine(i);
        _refreshTotals();
    }
    _refreshSupply();
}

void BuilderScreen::setPlaceOfSupply(const QString &stateCode)
{
    // Picking the place already set does nothing, so it is not marked as chosen.
    if (!_state.supply || _state.supply->place == stateCode)
        return;
    _state.supply->place = stateCode;
    _state.supply->placeChosen = true;
    for (int i = 0; i < _cards.size(); ++i)
        _showLine(i);
    _refreshTotals();
    _refreshSupply();
}

QString BuilderScreen::supplyText() const
{
    if (!_state.supply)
        return QString();
    // An unknown registration key falls back to Regular.
    const auto registration = gst::registrationFromKey(_state.supply->registration).value_or(gst::Registration::Regular);
    // Exemption is passed in, so turning it on changes the tax kind text.
    const auto type = gst::supplyTypeOf(_state.supply->businessState, _state.supply->place, _state.taxExempt);
    return gst::stateLabel(_state.supply->place) + QStringLiteral(" · ")
        + gst::taxKindLabel(registration, type, _state.supply->place);
}

void BuilderScreen::_refreshSupply()
{
    if (!_supplyBox || !_state.supply)
        return;
    // A state code not in the list selects the first entry, since findData gives -1 for it.
    _placeOfSupply->setCurrentIndex(std::max(0, _placeOfSupply->findData(_state.supply->place)));
    _supplyKind->setText(QStringLiteral("Place of supply: ") + supplyText());
}

void BuilderScreen::_showLine(int index)
{
    if (index < 0 || index >= _cards.size())
        return;
    const LineItem &line = _state.lines.at(index);
    const LineItem shown = _shownLine(line);
    _cards.at(index)->setLine(shown);
    // The grid gets both the stored line and its shown form; the card gets only the shown one.
    if (_wide)
        _gridModel->setLine(index, line, shown);
}

// Reloads every table row from the lines. Used when the window turns wide, since the model is not
// kept up to date while narrow.
void BuilderScreen::_syncGrid()
{
    QList<LineItem> shown;
    shown.reserve(_state.lines.size());
    for (const LineItem &line : std::as_const(_state.lines))
        shown.append(_shownLine(line));
    _gridModel->setLines(_state.lines, shown);
}

// With supply data, a line is shown as lineAsSent gives it for this draft; otherwise it is shown
// as stored.
LineItem BuilderScreen::_shownLine(const LineItem &line) const { return _state.supply ? lineAsSent(_state, line) : line; }

void BuilderScreen::setDate(std::optional<QDate> date)
{
    _state.date = date;
    _refreshDate();
}

void BuilderScreen::setTaxExempt(bool on)
{
    if (_taxExempt->isChecked() != on)
        _taxExempt->setChecked(on); // comes back here through toggled
    // When setChecked above re-entered this method through toggled, the nested call has already
    // applied the change, so this call stops here.
    if (_state.taxExempt == on)
        return;
    _state.taxExempt = on;
    // Only with supply data does exemption change how the lines are shown; the totals change
    // either way.
    if (_state.supply) {
        for (int i = 0; i < _cards.size(); ++i)
            _showLine(i);
        _refreshSupply();
    }
    _refreshTotals();
}

void BuilderScreen::_linesChanged()
{
    const bool empty = _state.lines.isEmpty();
    _emptyLines->setVisible(empty);
    // The table shows only when the window is wide and there are lines; otherwise the empty-state
    // card stands in.
    _gridCard->setVisible(_wide && !empty);
    _refreshTotals();
    _refreshHeader();
}

void BuilderScreen::_refreshHeader()
{
    // Only a real change: a new text lays the whole screen out again.
    if (_title->text() != titleText())
        _title->setText(titleText());
    if (_subtitle->text() != subtitleText())
        _subtitle->setText(subtitleText());
}

void BuilderScreen::_refreshClientField()
{
    _clientField->setPlaceholder(_clients.isEmpty() ? QStringLiteral("No clients yet — click to add one")
                                                    : QStringLiteral("Search and select a client"));
    // Shows the name stored in the draft, so it works before the clients list arrives.
    _clientField->setValue(_state.clientId ? std::optional<QString>(_state.clientName) : std::nullopt);
}

void BuilderScreen::_refreshDate()
{
    if (_state.date)
        _dateBox->setShownText(DateFormatter::display(DateFormatter::toApiDate(*_state.date)), true);
    else
        _dateBox->setShownText(QStringLiteral("Choose a date"), false);
}

void BuilderScreen::_refreshTotals()
{
    // The totals card is hidden for a draft with no lines.
    _totals->setVisible(!_state.lines.isEmpty());
    if (_state.lines.isEmpty())
        return;
    const DraftTotals totals = draftTotals(_state, _taxLabel);
    // Rows run Subtotal, then one row per tax name, then Total, each formatted in the document
    // currency.
    QList<QPair<QString, QString>> rows{{QStringLiteral("Subtotal"), CurrencyFormatter::format(totals.subtotal, _currency)}};
    for (const auto &[name, amount] : totals.taxRows)
        rows.append({name, CurrencyFormatter::format(amount, _currency)});
    rows.append({QStringLiteral("Total"), CurrencyFormatter::format(totals.total, _currency)});
    _totalsRows->setRows(rows);
}

QList<QPair<QString, QString>> BuilderScreen::totalsRows() const
{
    // Empty while the totals card is hidden.
    return _totals->isHidden() ? QList<QPair<QString, QString>>() : _totalsRows->rows();
}

void BuilderScreen::_fixTabOrder()
{
    // Cards are created after the fields below them; put them back between "Add item" and the notes.
    QWidget *before = _addItem;
    // Wide: "Add row", "Add item", then the table as one tab stop. Narrow: each card, followed by
    // its remove button.
    if (_wide) {
        QWidget::setTabOrder(_addRow, _addItem);
        QWidget::setTabOrder(_addItem, _grid);
        before = _grid;
    } else {
        for (builderui::LineCard *card : _cards) {
            QWidget::setTabOrder(before, card);
            QWidget::setTabOrder(card, card->removeButton());
            before = card->removeButton();
        }
    }
    QWidget::setTabOrder(before, _notes->editor());
    QWidget::setTabOrder(_notes->editor(), _taxExempt);
    // The reverse-charge switch exists only with supply data.
    if (_reverseCharge) {
        QWidget::setTabOrder(_taxExempt, _reverseCharge);
        QWidget::setTabOrder(_reverseCharge, _saveButton);
    } else {
        QWidget::setTabOrder(_taxExempt, _saveButton);
    }
}

void BuilderScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A width of exactly gridMinWidth counts as wide.
    _setWide(e->size().width() >= gridMinWidth);
}

void BuilderScreen::_setWide(bool wide)
{
    if (wide == _wide)
        return;
    _wide = wide;
    // The keyboard follows the lines from one form to the other.
    QWidget *focused = QApplication::focusWidget();
    // Focus is checked before widgets are hidden, since hiding them clears it.
    const bool linesHadFocus = focused && (_cardList->isAncestorOf(focused) || _grid->isAncestorOf(focused) || focused == _grid);
    // Leaving the table commits an open cell edit so it reaches _state; entering the table reloads
    // rows that went stale while narrow.
    if (!wide)
        _grid->commitEdit();
    else
        _syncGrid();
    _cardList->setVisible(!wide);
    _gridCard->setVisible(wide && !_state.lines.isEmpty());
    _addRow->setVisible(wide);
    for (ContentColumn *column : _columns)
        column->setMaximumColumnWidth(wide ? wideColumnWidth : ContentColumn::maxWidth);
    _fixTabOrder();
    if (linesHadFocus)
        _addItem->setFocus(Qt::OtherFocusReason);
}

void BuilderScreen::mousePressEvent(QMouseEvent *e)
{
    // A tap outside the fields puts the keyboard away.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QWidget::mousePressEvent(e);
}

QCoro::Task<> BuilderScreen::save()
{
    // An open cell edit is committed first, so the draft includes it.
    _grid->commitEdit();
    const DocumentDraft d = draft();
    // Validation runs on the draft with blank rows already removed.
    if (const std::optional<QString> problem = draftProblem(d)) {
        AppSnack::error(this, *problem, {_saveButton});
        return finishedUserAction();
    }
    if (!_container)
        return finishedUserAction();
    UserActionOptions options;
    // A failure from the store appears as a snack anchored on the save button.
    options.onAppException = [this](const AppException &e) {
        AppSnack::error(this, e.message, {_saveButton});
        return true;
    };
    // The repositories, container and draft are captured by value, so storing uses none of the
    // screen's members.
    return runUserAction(
        this, _saveButton,
        [quotations = _container->read(quotationsRepositoryProvider), invoices = _container->read(invoicesRepositoryProvider),
         container = _container, d] { return storeDraft(quotations, invoices, container, d); },
        [this, kind = d.kind](QString id) {
            if (!_router)
                return;
            // An edit opened from the record's page goes back to that page, which shows what was
            // saved; anything else shows the record in the builder's place.
            const QString saved = savedLocation(kind, id);
            const QStringList stack = _router->stack();
            // When the entry just below the builder is the saved record's location, the builder
            // pops back to it; otherwise the builder is replaced by that location.
            if (stack.size() >= 2 && stack.at(stack.size() - 2) == saved)
                _router->pop();
            else
                _router->pushReplacement(saved);
        },
        std::move(options));
}

QCoro::Task<> BuilderScreen::pickClient() { return _pickClientFrom(_clients); }

QCoro::Task<> BuilderScreen::_pickClientFrom(QList<Client> clients)
{
    // self guards every use of the screen after an await, since the screen can close while the
    // picker is open.
    QPointer<BuilderScreen> self = this;
    SearchPicker<Client> picker = clientPicker(clients);
    // The task is started and not awaited.
    picker.onAddNew = [self] {
        if (self)
            self->_addClientThenPick();
    };
    auto picking = showSearchPicker(this, std::move(picker));
    const std::optional<Client> picked = co_await std::move(picking);
    if (self && picked)
        setClient(*picked);
}

QCoro::Task<> BuilderScreen::_addClientThenPick()
{
    QPointer<BuilderScreen> self = this;
    QPointer<state::ProviderContainer> container = _container;
    if (!_router || !container)
        co_return;
    try {
        // Waits for the new-client page to return, then reloads the list so it includes the new
        // client.
        auto adding = _router->pushForResult(QStringLiteral("/clients/new"));
        co_await std::move(adding);
        if (!self || !container)
            co_return;
        // Invalidating first makes the future fetch again rather than hand back the old list.
        container->invalidate(clientsAllProvider);
        auto fetching = container->future(clientsAllProvider);
        const QList<Client> fresh = co_await std::move(fetching);
        if (!self)
            co_return;
        // Reopens the picker with the fresh list.
        auto picking = _pickClientFrom(fresh);
        co_await std::move(picking);
    } catch (...) {
        // A list that does not come back leaves the builder as it was, without the picker.
    }
}

QCoro::Task<> BuilderScreen::pickDate()
{
    QPointer<BuilderScreen> self = this;
    const QDate today = QDate::currentDate();
    const QString title = isQuotation(_state.kind) ? QStringLiteral("Valid until") : QStringLiteral("Due date");
    // Offers dates from today to a year ahead, starting one week out.
    auto picking = builderui::showDatePickerSheet(this, title, today.addDays(7), today, today.addDays(365));
    const std::optional<QDate> picked = co_await std::move(picking);
    if (self && picked)
        setDate(*picked);
}

QCoro::Task<> BuilderScreen::openLineForm(int index)
{
    QPointer<BuilderScreen> self = this;
    // Any index outside the lines, including -1, opens the form for a new line.
    const bool editing = index >= 0 && index < _state.lines.size();
    // The card, not the position: a line removed while the form is open must not shift the target.
    QPointer<builderui::LineCard> target = editing ? _cards.at(index) : nullptr;
    auto opening = showLineItemSheet(this, _router, editing ? std::optional<LineItem>(_state.lines.at(index)) : std::nullopt);
    const std::optional<LineItem> line = co_await std::move(opening);
    if (!self || !line)
        co_return;
    if (!editing) {
        addLine(*line);
        co_return;
    }
    // The target's index is looked up again. If its card was deleted meanwhile, the QPointer is
    // null and the edit is dropped.
    if (target)
        replaceLine(int(_cards.indexOf(target.data())), *line);
}

QCoro::Task<> BuilderScreen::leave()
{
    // Blocks a second dialog when back is pressed again while one is open.
    if (_asking)
        co_return;
    if (!hasUnsavedChanges()) {
        _close();
        co_return;
    }
    QPointer<BuilderScreen> self = this;
    _asking = true;
    auto asking = AppDialog::confirm(this, discardQuestion(_state.kind));
    const bool discard = co_await std::move(asking);
    if (!self)
        co_return;
    // The flag is reset only when the screen still exists.
    _asking = false;
    if (discard)
        _close();
}

void BuilderScreen::_close()
{
    if (!_router)
        return;
    // A builder with nothing beneath it goes to the documents list.
    if (_router->canPop())
        _router->pop();
    else
        _router->go(QStringLiteral("/documents"));
}
