/*
 * Shows one kind of document as a filterable table for wide windows. The filter bar holds status
 * chips, a period box with custom dates and an export button; every filter change goes through
 * `_applyFilters`, which turns it into a `ListQuery` for the `PagedListModel`. The model turns
 * each row into cells through `cellsOf`, and each `pageLoaded` rebuilds the footer from the
 * model's total and sums. No query reaches the model until `setFetch` has run once. `exportCsv`
 * walks every page of the current query into a `DocumentRegister` and writes it out with
 * `QSaveFile`.
 */
#include "features/documents/presentation/documents_table.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/list_table.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/documents/data/documents_register.h"
#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"
#include "features/documents/presentation/document_widgets.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Quotations get six columns and invoices seven, with Balance added between Amount and Status.
// Status is always last, which the constructor relies on when it marks `columnCount() - 1` as the
// status column. The order must match what `cellsOf` returns.
QList<PagedListModel::Column> columnsFor(DocumentType kind)
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    QList<PagedListModel::Column> c{{QStringLiteral("Number"), QStringLiteral("number")},
                                    {QStringLiteral("Client"), QStringLiteral("client")},
                                    {QStringLiteral("Date"), QStringLiteral("date")},
                                    {kind == DocumentType::invoice ? QStringLiteral("Due") : QStringLiteral("Valid until"), QStringLiteral("due")},
                                    {QStringLiteral("Amount"), QStringLiteral("amount"), right}};
    if (kind == DocumentType::invoice)
        c.append({QStringLiteral("Balance"), QStringLiteral("balance"), right});
    c.append({QStringLiteral("Status"), QStringLiteral("status")});
    return c;
}

// An empty key is the "All" chip; any other key gets its first letter raised, so "overdue" becomes
// "Overdue".
QString statusLabel(const QString &key)
{
    if (key.isEmpty())
        return QStringLiteral("All");
    return key.at(0).toUpper() + key.mid(1);
}

// Used by both the status chips and the export button. Only checkable buttons reach the `:checked`
// rule, so just the chips fill with the brand colour.
QString chipStyle()
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 15px;"
                          " padding: 0 14px; min-height: 30px; font-weight: 600; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:checked { background: %5; color: white; border-color: %5; }")
        .arg(AppColors::surface.name(), AppColors::ink.name(), AppColors::line.name(), AppColors::rowHover.name(),
             AppColors::brand.name());
}

} // namespace

// A key's index here is its chip's id in the button group. `_applyFilters` maps the checked id
// back with `value()`, and `setStatusFilter` maps a key to an id with `indexOf()`, so reordering
// this list changes both.
QStringList DocumentsTable::statusKeys(DocumentType kind)
{
    if (kind == DocumentType::invoice)
        return {QString(), QStringLiteral("draft"), QStringLiteral("unpaid"), QStringLiteral("partial"),
                QStringLiteral("overdue"), QStringLiteral("paid")};
    return {QString(), QStringLiteral("draft"), QStringLiteral("sent"), QStringLiteral("accepted"),
            QStringLiteral("rejected"), QStringLiteral("expired"), QStringLiteral("converted")};
}

// Dates that are missing or empty give an empty cell rather than a formatted blank. The amounts
// use the currency passed in, not one read from the row.
QStringList DocumentsTable::cellsOf(DocumentType kind, const QJsonObject &row, const QString &currency, const QDate &today)
{
    const auto day = [](const std::optional<QString> &text) {
        return text && !text->isEmpty() ? DateFormatter::display(text) : QString();
    };
    if (kind == DocumentType::quotation) {
        const Quotation q = Quotation::fromJson(row);
        return {q.number, q.client.name, day(q.quoteDate), day(q.validUntil),
                CurrencyFormatter::format(q.total.toDouble(), currency), q.status};
    }
    const Invoice i = Invoice::fromJson(row);
    // Overdue as the service filters it: still owed and due before today.
    QString status = i.status;
    // `left(10)` drops any time part so only the day is compared. A plain string compare against
    // today's `yyyy-MM-dd` orders ISO days correctly.
    if ((status == InvoiceStatus::unpaid || status == InvoiceStatus::partial) && i.dueDate
        && i.dueDate->left(10) < today.toString(Qt::ISODate))
        status = QStringLiteral("overdue");
    return {i.number, i.client.name, day(i.invoiceDate), day(i.dueDate), CurrencyFormatter::format(i.total.toDouble(), currency),
            CurrencyFormatter::format(i.balanceDue(), currency), status};
}

// The currency is read once here and captured by the row mapper, so cells keep that currency for
// the table's lifetime. `today` is taken again on every row mapped, so the overdue status follows
// the clock.
DocumentsTable::DocumentsTable(DocumentType kind, QWidget *parent) : QWidget(parent), _kind(kind)
{
    setObjectName(kind == DocumentType::invoice ? QStringLiteral("invoicesTable") : QStringLiteral("quotationsTable"));
    const QString currency = docui::currentMoneyContext().currency;
    _model = new PagedListModel(columnsFor(kind), [kind, currency](const QJsonObject &row) {
        return cellsOf(kind, row, currency, QDate::currentDate());
    }, this);
    _model->setStatusColumn(_model->columnCount() - 1);
    _table = new ListTable(_model);
    // The model record's "id" field is what listeners receive, not the row index.
    connect(_table, &ListTable::openRequested, this, [this](int row) {
        emit openRequested(_model->record(row).value(QLatin1String("id")).toString());
    });
    connect(_model, &PagedListModel::pageLoaded, this, &DocumentsTable::_updateFooter);
    // A failed page load only shows an error snack; the table keeps whatever rows it already
    // holds.
    connect(_model, &PagedListModel::failed, this, [this](const QString &message) { AppSnack::error(this, message); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(_buildFilters());
    col->addWidget(_table, 1);
    col->addWidget(_buildFooter());
}

// Chip ids are indices into `statusKeys`. The group is exclusive and the first chip, "All", starts
// checked, so a chip is always checked unless one is set from code.
QWidget *DocumentsTable::_buildFilters()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _chips = new QButtonGroup(this);
    _chips->setExclusive(true);
    const QStringList keys = statusKeys(_kind);
    for (int i = 0; i < keys.size(); ++i) {
        auto *chip = new QPushButton(statusLabel(keys.at(i)));
        chip->setObjectName(QStringLiteral("statusFilter_") + (keys.at(i).isEmpty() ? QStringLiteral("all") : keys.at(i)));
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle());
        _chips->addButton(chip, i);
        row->addWidget(chip);
    }
    connect(_chips, &QButtonGroup::idClicked, this, [this] { _applyFilters(); });
    row->addStretch(1);

    _period = new QComboBox;
    _period->setObjectName(QStringLiteral("periodChoice"));
    _period->addItems({QStringLiteral("All dates"), QStringLiteral("This month"), QStringLiteral("Last month"),
                       QStringLiteral("This financial year"), QStringLiteral("Custom…")});
    // The custom range defaults to the last month up to today. The date edits stay hidden until
    // the period box is set to Custom.
    _from = new QDateEdit(QDate::currentDate().addMonths(-1));
    _from->setObjectName(QStringLiteral("fromDate"));
    _to = new QDateEdit(QDate::currentDate());
    _to->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit *d : {_from, _to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("d MMM yyyy"));
        d->hide();
        connect(d, &QDateEdit::dateChanged, this, [this] { _applyFilters(); });
    }
    // This relies on the combo items being added in the same order as the `Period` enum, so an
    // index can be compared with `Custom` directly.
    connect(_period, &QComboBox::currentIndexChanged, this, [this](int index) {
        _from->setVisible(index == Custom);
        _to->setVisible(index == Custom);
        _applyFilters();
    });
    row->addWidget(_period);
    row->addWidget(_from);
    row->addWidget(_to);

    auto *exportButton = new QPushButton(QStringLiteral("Export CSV"));
    exportButton->setObjectName(QStringLiteral("exportCsvButton"));
    exportButton->setCursor(Qt::PointingHandCursor);
    exportButton->setToolTip(QStringLiteral("Save every document the filter shows as a CSV file"));
    exportButton->setStyleSheet(chipStyle());
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    _exportButton = exportButton;
    row->addWidget(exportButton);
    return bar;
}

QWidget *DocumentsTable::_buildFooter()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    _footer = new QLabel;
    _footer->setObjectName(QStringLiteral("tableFooter"));
    AppTextStyles::muted().applyTo(_footer);
    _footer->setFont(AppFonts::font(AppFonts::inter, 13, 600));
    _exportStatus = new QLabel;
    _exportStatus->setObjectName(QStringLiteral("exportStatus"));
    AppTextStyles::muted().applyTo(_exportStatus);
    _exportBar = new QProgressBar;
    _exportBar->setObjectName(QStringLiteral("exportProgress"));
    _exportBar->setFixedWidth(180);
    _exportBar->setTextVisible(false);
    _exportBar->hide();
    row->addWidget(_footer, 1);
    row->addWidget(_exportStatus);
    row->addWidget(_exportBar);
    return bar;
}

// Only the first call counts; later fetches are ignored. `_fetching` is set before
// `_applyFilters`, so the current filters are handed to the model before the fetch is.
void DocumentsTable::setFetch(PagedListModel::Fetch fetch)
{
    if (_fetching)
        return;
    _fetching = true;
    _applyFilters();
    _model->setFetch(std::move(fetch));
}

// The text is compared after trimming, so changes that only add or remove surrounding spaces
// trigger no new query.
void DocumentsTable::setSearch(const QString &text)
{
    if (text.trimmed() == _search)
        return;
    _search = text.trimmed();
    _applyFilters();
}

// An unknown status gives -1 from `indexOf`, which `qMax` turns into 0, the "All" chip. Calling
// `setChecked` from code does not emit `idClicked`, hence the explicit `_applyFilters`.
void DocumentsTable::setStatusFilter(const QString &status)
{
    const int id = int(statusKeys(_kind).indexOf(status));
    if (QAbstractButton *chip = _chips->button(qMax(0, id)))
        chip->setChecked(true);
    _applyFilters();
}

// The filters are reapplied only through `currentIndexChanged`, so setting the period that is
// already chosen does nothing.
void DocumentsTable::setPeriod(Period period) { _period->setCurrentIndex(int(period)); }

// The query starts from the model's own, so any fields not set here carry over. With no chip
// checked, `checkedId()` is -1 and `value()` gives an empty key, which means every status. An
// unchanged query on a loaded model sends nothing, and before `setFetch` nothing is sent at all.
void DocumentsTable::_applyFilters()
{
    ListQuery q = _model->query();
    q.search = _search;
    const QString status = statusKeys(_kind).value(_chips->checkedId());
    q.statuses = status.isEmpty() ? QStringList() : QStringList{status};
    const QDate today = QDate::currentDate();
    std::optional<period::Range> range;
    switch (Period(_period->currentIndex())) {
    case ThisMonth: range = period::thisMonth(today); break;
    case LastMonth: range = period::lastMonth(today); break;
    case ThisFinancialYear: range = period::thisFinancialYear(today); break;
    case Custom: range = period::Range{_from->date(), _to->date()}; break;
    case AllTime: break;
    }
    // All dates leaves both ends open. Every other choice sets both ends from the range.
    q.from = range ? std::optional<QDate>(range->from) : std::nullopt;
    q.to = range ? std::optional<QDate>(range->to) : std::nullopt;
    if (q == _model->query() && _model->isLoaded())
        return;
    if (_fetching)
        _model->setQuery(q);
}

QString DocumentsTable::footerText() const { return _footer->text(); }

// Without a total the footer is cleared, which is its state before the first page. The count uses
// Indian English grouping, so 128000 shows as "1,28,000". The noun is singular only for exactly 1.
// A balance sum is shown only for invoices, even if the model reports one for quotations.
void DocumentsTable::_updateFooter()
{
    const auto total = _model->total();
    if (!total) {
        _footer->clear();
        return;
    }
    const QString currency = docui::currentMoneyContext().currency;
    const bool invoice = _kind == DocumentType::invoice;
    QString text = QLocale(QLocale::English, QLocale::India).toString(*total) + QLatin1Char(' ')
                   + (invoice ? (*total == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices"))
                              : (*total == 1 ? QStringLiteral("quotation") : QStringLiteral("quotations")));
    if (const auto sum = _model->sums().total)
        text += QStringLiteral("  ·  Amount ") + CurrencyFormatter::format(sum->toDouble(), currency);
    if (const auto balance = _model->sums().balance; balance && invoice)
        text += QStringLiteral("  ·  Balance ") + CurrencyFormatter::format(balance->toDouble(), currency);
    _footer->setText(text);
}

// With no known total the range becomes 0–0, which `QProgressBar` draws as a busy indicator, and
// the text then counts rows without an "of" part.
void DocumentsTable::_showExport(qsizetype done, std::optional<qint64> total)
{
    _exportBar->setRange(0, total ? int(*total) : 0);
    _exportBar->setValue(int(done));
    _exportStatus->setText(total ? QStringLiteral("Exporting %1 of %2…").arg(done).arg(*total)
                                 : QStringLiteral("Exporting %1…").arg(done));
}

// Nothing happens while an export is running, without a provider container, or before the model
// has loaded. ".csv" is appended when the chosen name lacks it in any letter case.
QCoro::Task<> DocumentsTable::exportCsv()
{
    auto *container = state::ProviderContainer::current();
    if (_exporting || !container || !_model->isLoaded())
        co_return;
    QString path = FileDialog::saveFile(window(), QStringLiteral("Export CSV"),
                                        QDir::home().filePath(DocumentRegister::suggestedFileName(_kind, QDate::currentDate())),
                                        QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        co_return;
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");

    // The register gets the business's GSTIN, or an empty string when there is no business or no
    // GSTIN.
    const auto business = container->read(authControllerProvider).business;
    auto reg = std::make_shared<DocumentRegister>(_kind, docui::currentMoneyContext().taxLabel,
                                                  business ? business->gstin.value_or(QString()) : QString());
    // The widget can be destroyed while the walk is awaited. The guarded pointer lets the progress
    // callback skip updates and the cancel callback report true once the widget is gone.
    QPointer<DocumentsTable> self(this);
    _exporting = true;
    _exportButton->setEnabled(false);
    _exportBar->show();
    _showExport(0, _model->total());
    QString failure;
    try {
        auto walking = walkRegister(
            _model->fetch(), _model->query(), reg,
            [self](qsizetype done, std::optional<qint64> total) {
                if (self)
                    self->_showExport(done, total);
            },
            [self] { return !self; });
        co_await std::move(walking);
    } catch (const AppException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Something went wrong");
    }
    // If the widget was destroyed during the walk, the coroutine ends here without touching any
    // member.
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        // `QSaveFile` writes to a temporary file and replaces the target only on `commit`, so a
        // failed write leaves any existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(reg->csv()) < 0 || !file.commit())
            failure = QStringLiteral("The file could not be written: %1").arg(file.errorString());
    }
    // The button and the bar are restored on both success and failure. Only the status text
    // differs between the two.
    _exporting = false;
    _exportButton->setEnabled(true);
    _exportBar->hide();
    if (!failure.isEmpty()) {
        _exportStatus->clear();
        AppSnack::error(this, failure);
        co_return;
    }
    _exportStatus->setText(QStringLiteral("Saved %1 rows to %2").arg(reg->size()).arg(QDir::toNativeSeparators(path)));
    AppSnack::success(this, QStringLiteral("Exported %1 documents").arg(reg->size()));
}
