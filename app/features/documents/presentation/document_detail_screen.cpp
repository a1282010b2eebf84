/*
 * Shows one quotation or invoice in detail. The screen is generic over DocumentKind, which
 * supplies the object name, badge, route prefix, retry callback and send-draft callback. body()
 * builds the page from a DocumentDetail. buildColumn stacks the content cards, buildActions adds
 * the send or share button plus any kind-specific actions, and headerSpec wires back, edit and PDF
 * navigation. Navigation closures copy the router into a QPointer and check it before each push.
 * _actions is replaced on every build and is the column that actionButton and actionLabels search.
 */
#include "features/documents/presentation/document_detail_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/async_view.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/user_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One payment: a check mark, the amount with its note beneath, the date on the right.
QWidget *paymentRow(const InvoicePayment &payment, const QString &currency, bool divider)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("paymentRow"));
    auto *h = new QHBoxLayout(row);
    // In this code, the divider flag only widens the row's bottom margin from 6 to 10 px.
    h->setContentsMargins(0, 6, 0, divider ? 10 : 6);
    h->setSpacing(12);
    auto *mark = new QLabel;
    mark->setPixmap(AppIcon::pixmap(QStringLiteral("check-circle-outline"), 22, AppColors::success, row->devicePixelRatioF()));
    h->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *amount = new QLabel(CurrencyFormatter::format(payment.amount.toDouble(), currency));
    amount->setObjectName(QStringLiteral("paymentAmount"));
    AppTextStyles::body().withWeight(700).withColor(AppColors::ink).applyTo(amount);
    texts->addWidget(amount);
    // A note is added only when it is present and non-empty. It wraps, so a long note grows the
    // row rather than widening it.
    if (payment.note && !payment.note->isEmpty()) {
        auto *note = new QLabel(*payment.note);
        note->setObjectName(QStringLiteral("paymentNote"));
        note->setWordWrap(true);
        AppTextStyles::muted().withSize(12).applyTo(note);
        texts->addWidget(note);
    }
    h->addLayout(texts, 1);
    auto *date = new QLabel(DateFormatter::display(payment.paidAt));
    date->setObjectName(QStringLiteral("paymentDate"));
    AppTextStyles::muted().withSize(13).applyTo(date);
    h->addWidget(date, 0, Qt::AlignTop);
    return row;
}

docui::DocCard *paymentsCard(const QList<InvoicePayment> &payments, const QString &currency)
{
    auto *card = new docui::DocCard;
    card->setObjectName(QStringLiteral("paymentsCard"));
    // Every row except the last gets the wider bottom margin. With 3 payments, rows 0 and 1 get it
    // and row 2 does not.
    for (int i = 0; i < payments.size(); ++i)
        card->column()->addWidget(paymentRow(payments.at(i), currency, i + 1 < payments.size()));
    return card;
}

} // namespace

DocumentDetailScreen::DocumentDetailScreen(Router &router, QString id, DocumentKind kind, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _view(new AsyncView(this)),
      _id(std::move(id)), _kind(std::move(kind))
{
    setObjectName(_kind.objectName);
    docui::paintPageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_view);
    _view->setWaitingHeader(docui::waitingHeader(_kind.badge, _router));
    BackKeys::escapeGoesBack(this, [this] { goBack(); });
    // The retry closure captures the container, id and retry callback by value rather than this.
    // It does nothing when no provider container was current at construction.
    _view->setOnRetry([c = _container, id = _id, retry = _kind.retry] {
        if (c)
            retry(*c, id);
    });
}

AppButton *DocumentDetailScreen::actionButton(const QString &label) const { return docui::findAction(_actions, label); }
QStringList DocumentDetailScreen::actionLabels() const { return docui::actionLabelsOf(_actions); }

void DocumentDetailScreen::goBack() const { docui::leavePage(_router); }

void DocumentDetailScreen::openRoute(const QString &route) const
{
    if (_router)
        _router->push(route);
}

QWidget *DocumentDetailScreen::body(const DocumentDetail &detail, const std::function<void(QVBoxLayout *)> &addActions)
{
    QWidget *column = buildColumn(detail);
    // The cast holds because buildColumn always gives the column a QVBoxLayout. The actions are
    // added after the cards, and the final stretch keeps everything at the top.
    auto *col = static_cast<QVBoxLayout *>(column->layout());
    col->addWidget(buildActions(detail.draft, addActions));
    col->addStretch(1);
    return docui::detailPage(docui::detailHeader(headerSpec(detail)), column);
}

docui::DetailHeaderSpec DocumentDetailScreen::headerSpec(const DocumentDetail &detail) const
{
    QPointer<Router> router = _router;
    const QString page = _kind.route + _id;
    docui::DetailHeaderSpec head;
    head.badge = _kind.badge;
    head.number = detail.number;
    head.clientName = detail.clientName;
    head.status = detail.status;
    head.editable = detail.draft;
    head.pill = detail.pill;
    // Back goes through this screen's goBack. Edit and PDF capture only the guarded router and the
    // page route (the kind's route prefix followed by the id), with "/edit" or "/pdf" appended.
    head.onBack = [this] { goBack(); };
    head.onEdit = [router, page] {
        if (router)
            router->push(page + QStringLiteral("/edit"));
    };
    head.onPdf = [router, page] {
        if (router)
            router->push(page + QStringLiteral("/pdf"));
    };
    return head;
}

// The cards in the order the page reads: dates, lines, totals, payments, notes.
QWidget *DocumentDetailScreen::buildColumn(const DocumentDetail &detail)
{
    const docui::MoneyContext money = docui::currentMoneyContext();
    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 20, 0, 32);
    col->setSpacing(12);
    // The info card appears when there are rows, or when the kind asks for it even with none.
    if (!detail.infoRows.isEmpty() || detail.infoCardWhenEmpty)
        col->addWidget(docui::infoCard(detail.infoRows));
    col->addWidget(docui::sectionLabel(QStringLiteral("Line items")));
    col->addWidget(docui::linesCard(detail.items, money));
    col->addWidget(docui::totalsCard(detail.totals, money));
    if (!detail.payments.isEmpty()) {
        col->addWidget(docui::sectionLabel(QStringLiteral("Payment history")));
        col->addWidget(paymentsCard(detail.payments, money.currency));
    }
    if (detail.notes && !detail.notes->isEmpty()) {
        col->addWidget(docui::sectionLabel(QStringLiteral("Notes")));
        col->addWidget(docui::notesCard(*detail.notes));
    }
    return column;
}

QWidget *DocumentDetailScreen::buildActions(bool draft, const std::function<void(QVBoxLayout *)> &addActions)
{
    _actions = docui::actionColumn();
    auto *actions = static_cast<QVBoxLayout *>(_actions->layout());
    // A draft gets a filled "Send to client" button that really sends. A document that is no
    // longer a draft gets an outlined "Share PDF again" button. send receives !draft as
    // alreadySent, so the second button only opens the PDF preview.
    actions->addWidget(actionButtonFor(draft ? QStringLiteral("Send to client") : QStringLiteral("Share PDF again"),
                                       QStringLiteral("sendButton"), draft ? QStringLiteral("doc-send") : QStringLiteral("doc-share"),
                                       !draft, [this, draft](AppButton *b) { send(b, !draft); }));
    if (addActions)
        addActions(actions);
    return _actions;
}

AppButton *DocumentDetailScreen::actionButtonFor(const QString &label, const QString &objectName, const QString &icon,
                                                 bool outlined, std::function<void(AppButton *)> onPressed)
{
    auto *button = new AppButton(label);
    button->setObjectName(objectName);
    button->setIconName(icon);
    button->setOutlined(outlined);
    // The button passes itself to the handler, so send can hand that same button to runUserAction.
    button->setOnPressed([button, onPressed = std::move(onPressed)] { onPressed(button); });
    return button;
}

QCoro::Task<> DocumentDetailScreen::send(AppButton *button, bool alreadySent)
{
    QPointer<Router> router = _router;
    const QString pdf = _kind.route + _id + QStringLiteral("/pdf");
    auto openPreview = [router, pdf] {
        if (router)
            router->push(pdf);
    };
    // An already-sent document opens the preview at once and returns a finished action without
    // touching the container. With no container, nothing happens. Otherwise runUserAction is given
    // the button, the sendDraft call and openPreview.
    if (alreadySent) {
        openPreview();
        return finishedUserAction();
    }
    if (!_container)
        return finishedUserAction();
    return runUserAction(
        this, button, [sendDraft = _kind.sendDraft, c = _container, id = _id] { return sendDraft(c, id); }, openPreview);
}
