#pragma once

#include "features/clients/domain/client.h"
#include "features/documents/domain/document_draft.h"
#include "features/tax_rates/domain/tax_rate.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class PickerField;
class QAbstractButton;
class ContentColumn;
class QComboBox;
class QLabel;
class QVBoxLayout;
class Router;
namespace builderui {
class DateBox;
class LineCard;
class LineGrid;
class LineTableModel;
class TotalsView;
} // namespace builderui
namespace docui {
class DocCard;
}
namespace state {
class ProviderContainer;
}

// "/quotations/new", "/invoices/new" and, inside the edit screens, a draft being changed: the client,
// the optional date (a quotation's validity, an invoice's due date), the lines, notes and the
// tax-exempt switch, with running totals. Saving sends the document and shows the saved one in this
// screen's place; a refusal keeps everything as typed. Leaving with unsaved changes asks first.
// A narrow window shows the lines as cards edited in the line form; from `gridMinWidth` on they are
// a table typed into cell by cell, and the line form stays for picking from the rate card.
class BuilderScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int gridMinWidth = 1100;
    // The column of a wide window: room for the table, still lined up under the header band.
    static constexpr int wideColumnWidth = 1440;

    BuilderScreen(Router &router, DocumentType kind, std::optional<Quotation> quotation = std::nullopt,
                  std::optional<Invoice> invoice = std::nullopt, QWidget *parent = nullptr);

    // Everything the screen holds now, as it would be checked and sent.
    DocumentDraft draft() const;
    QList<int> lineKeys() const { return _keys; }
    bool hasUnsavedChanges() const;

    // The line operations behind the cards and the line form.
    void addLine(const LineItem &line);
    // A row to type into at the end of the table: the tax of the line above it (or the business's
    // default rates for the first), nothing else. Left blank, it is no line of the document.
    void addBlankLine();
    void replaceLine(int index, const LineItem &line);
    void removeLine(int index);
    void setClient(const Client &client);
    void setDate(std::optional<QDate> date);
    void setTaxExempt(bool on);

    QCoro::Task<> save();
    QCoro::Task<> pickClient();
    QCoro::Task<> pickDate();
    // The line form for line `index`, or for a new line when `index` is -1.
    QCoro::Task<> openLineForm(int index);
    // Back: closes the screen, after "Discard changes?" when something was changed.
    QCoro::Task<> leave();

    QString titleText() const;
    QString subtitleText() const;
    PickerField *clientField() const { return _clientField; }
    builderui::DateBox *dateBox() const { return _dateBox; }
    QAbstractButton *addItemButton() const { return _addItem; }
    QList<builderui::LineCard *> lineCards() const { return _cards; }
    builderui::LineGrid *lineGrid() const { return _grid; }
    QAbstractButton *addRowButton() const { return _addRow; }
    bool isWide() const { return _wide; }
    QWidget *emptyLinesPlaceholder() const { return _emptyLines; }
    AppTextField *notesField() const { return _notes; }
    QAbstractButton *taxExemptSwitch() const { return _taxExempt; }
    QAbstractButton *reverseChargeSwitch() const { return _reverseCharge; }
    // The place of supply and the tax it makes, for a GST-registered business: "Karnataka (29) · IGST".
    QString supplyText() const;
    void setPlaceOfSupply(const QString &stateCode);
    docui::DocCard *totalsCard() const { return _totals; }
    // The totals card's rows as shown: label and value.
    QList<QPair<QString, QString>> totalsRows() const;
    AppButton *saveButton() const { return _saveButton; }

protected:
    void mousePressEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildBody();
    QWidget *_buildClientCard();
    QWidget *_buildLinesSection();
    QWidget *_buildNotesCard();
    QWidget *_buildTaxExemptCard();
    QWidget *_buildSaveBar();
    builderui::LineCard *_makeCard(const LineItem &line);
    void _refreshHeader();
    void _refreshClientField();
    void _refreshDate();
    void _refreshTotals();
    void _refreshSupply();
    void _showLine(int index);
    void _setSupplyFor(const std::optional<Client> &client);
    void _linesChanged();
    void _fixTabOrder();
    void _setWide(bool wide);
    void _syncGrid();
    LineItem _shownLine(const LineItem &line) const;
    QCoro::Task<> _addClientThenPick();
    QCoro::Task<> _pickClientFrom(QList<Client> clients);
    void _close();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    DocumentDraft _initial;
    DocumentDraft _state; // notes live in their field
    QList<int> _keys;
    int _nextKey = 0;
    QList<Client> _clients;
    QList<TaxRate> _rates;
    QString _currency;
    QString _taxLabel;
    QString _gstRegistration = QStringLiteral("none");
    QString _businessState;
    bool _asking = false;

    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    PickerField *_clientField = nullptr;
    builderui::DateBox *_dateBox = nullptr;
    QAbstractButton *_addItem = nullptr;
    QVBoxLayout *_lineList = nullptr;
    QWidget *_cardList = nullptr;
    QWidget *_gridCard = nullptr;
    builderui::LineGrid *_grid = nullptr;
    builderui::LineTableModel *_gridModel = nullptr;
    QAbstractButton *_addRow = nullptr;
    QList<ContentColumn *> _columns;
    bool _wide = false;
    QList<builderui::LineCard *> _cards;
    QWidget *_emptyLines = nullptr;
    AppTextField *_notes = nullptr;
    QAbstractButton *_taxExempt = nullptr;
    QAbstractButton *_reverseCharge = nullptr;
    QWidget *_supplyBox = nullptr;
    QComboBox *_placeOfSupply = nullptr;
    QLabel *_supplyKind = nullptr;
    docui::DocCard *_totals = nullptr;
    builderui::TotalsView *_totalsRows = nullptr;
    AppButton *_saveButton = nullptr;
};
