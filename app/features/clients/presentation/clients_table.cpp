/*
 * Shows clients in a table whose pages come from the service. PagedListModel fetches through the
 * function given to setFetch, cellsOf turns each JSON row into text cells, and ListTable draws
 * them. setSearch may be called before or after setFetch: the text is kept and reaches the model's
 * query once fetching has begun. Open and delete requests arrive as row numbers and are turned
 * into the record's id, and each loaded page updates the count under the table.
 */
#include "features/clients/presentation/clients_table.h"

#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/utils/currency_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/list_table.h"
#include "features/clients/data/clients_providers.h"
#include "features/clients/data/clients_repository.h"
#include "features/clients/domain/client.h"
#include "features/documents/presentation/document_widgets.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QList<PagedListModel::Column> clientColumns()
{
    // Outstanding is aligned right so amounts of different lengths line up by their last digit.
    return {{QStringLiteral("Name"), QStringLiteral("name")},
            {QStringLiteral("GSTIN"), QString()},
            {QStringLiteral("City"), QStringLiteral("city")},
            {QStringLiteral("Phone"), QString()},
            {QStringLiteral("Outstanding"), QStringLiteral("outstanding"), Qt::AlignRight | Qt::AlignVCenter}};
}

} // namespace

QStringList ClientsTable::cellsOf(const QJsonObject &row, const QString &currency)
{
    // Optional fields that are absent become empty cells, and when Number::tryFromJson yields
    // nothing for outstanding the cell stays empty rather than showing a formatted zero.
    const Client c = Client::fromJson(row);
    const auto outstanding = Number::tryFromJson(row.value(QLatin1String("outstanding")));
    return {c.name, c.gstin.value_or(QString()), c.city.value_or(QString()), c.phone.value_or(QString()),
            outstanding ? CurrencyFormatter::format(outstanding->toDouble(), currency) : QString()};
}

ClientsTable::ClientsTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clientsTable"));
    // The currency is read once, when the table is built, and copied into the cell function, so
    // every row of this table is formatted with it.
    const QString currency = docui::currentMoneyContext().currency;
    _model = new PagedListModel(clientColumns(), [currency](const QJsonObject &row) { return cellsOf(row, currency); }, this);
    _table = new ListTable(_model);
    _table->setStretchColumn(0);
    // The table reports only a position; the id is looked up in the model's record at the moment
    // of the click.
    connect(_table, &ListTable::openRequested, this, [this](int row) {
        emit openRequested(_model->record(row).value(QLatin1String("id")).toString());
    });
    connect(_table, &ListTable::deleteRequested, this, [this](int row) { removeRow(row); });
    connect(_model, &PagedListModel::pageLoaded, this, &ClientsTable::_updateFooter);
    connect(_model, &PagedListModel::failed, this, [this](const QString &message) { AppSnack::error(this, message); });
    _footer = new QLabel;
    _footer->setObjectName(QStringLiteral("tableFooter"));
    AppTextStyles::muted().applyTo(_footer);
    _footer->setFont(AppFonts::font(AppFonts::inter, 13, 600));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(_table, 1);
    col->addWidget(_footer);
}

void ClientsTable::setFetch(PagedListModel::Fetch fetch)
{
    // Later calls are ignored, so the first fetch function stays for the table's life.
    if (_fetching)
        return;
    _fetching = true;
    ListQuery q = _model->query();
    // A search typed before fetching began goes into the first query, and every request also asks
    // for the outstanding figure.
    q.search = _search;
    q.with = QStringLiteral("outstanding");
    _model->setQuery(q);
    _model->setFetch(std::move(fetch));
}

void ClientsTable::setSearch(const QString &text)
{
    // Text that differs only in surrounding spaces does not start a new query.
    if (text.trimmed() == _search)
        return;
    _search = text.trimmed();
    // Before setFetch the text is only stored, and setFetch puts it into the query.
    if (!_fetching)
        return;
    ListQuery q = _model->query();
    q.search = _search;
    _model->setQuery(q);
}

QString ClientsTable::footerText() const { return _footer->text(); }

void ClientsTable::_updateFooter()
{
    const auto total = _model->total();
    // With no known total the footer is empty; otherwise Indian digit grouping is used, so 123456
    // reads "1,23,456 clients" and 1 reads "1 client".
    _footer->setText(total ? QLocale(QLocale::English, QLocale::India).toString(*total)
                                 + (*total == 1 ? QStringLiteral(" client") : QStringLiteral(" clients"))
                           : QString());
}

QCoro::Task<> ClientsTable::removeRow(int row)
{
    auto *container = state::ProviderContainer::current();
    // The row is checked against the current row count before its record is read.
    if (!container || row < 0 || row >= _model->rowCount())
        co_return;
    // Id and name are taken before the dialog opens, because the model may reload while it is
    // open.
    const QString id = _model->record(row).value(QLatin1String("id")).toString();
    const QString name = _model->record(row).value(QLatin1String("name")).toString();
    // The table and the container can both be destroyed while the dialog or the request is
    // awaited, so each use after an await checks these guards.
    QPointer<ClientsTable> self(this);
    QPointer<state::ProviderContainer> c(container);
    AppDialog::Confirm question;
    question.title = QStringLiteral("Remove client?");
    question.message = QStringLiteral("%1 will be hidden but their past quotations and invoices are kept.").arg(name);
    question.confirmLabel = QStringLiteral("Remove");
    question.danger = true;
    auto asking = AppDialog::confirm(window(), question);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !c)
        co_return;
    try {
        auto removing = c->read(clientsRepositoryProvider)->remove(id);
        co_await std::move(removing);
    } catch (const AppException &e) {
        if (self)
            AppSnack::error(self, e.message);
        co_return;
    } catch (...) {
        if (self)
            AppSnack::error(self, QStringLiteral("Something went wrong"));
        co_return;
    }
    // afterClientRemoved runs on the container before this table reloads, and it runs even if the
    // table is gone.
    if (c)
        afterClientRemoved(*c);
    if (self) {
        self->_model->reload();
        AppSnack::success(self, QStringLiteral("Client removed"));
    }
}
