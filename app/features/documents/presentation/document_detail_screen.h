#pragma once

#include "features/documents/domain/invoice.h"
#include "features/documents/domain/line_item.h"
#include "features/documents/presentation/document_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class AsyncView;
class QVBoxLayout;
class Router;
namespace state {
class ProviderContainer;
}

// What sets one kind of document apart on its detail screen: the badge, where its pages live, and
// how the service sends a draft of it and loads it again.
struct DocumentKind {
    QString badge;      // "Quotation"
    QString route;      // "/quotations/": the record's page is route + id
    QString objectName; // the screen's objectName
    // Sends a draft through the service and refreshes what that changed.
    std::function<QCoro::Task<>(QPointer<state::ProviderContainer>, QString id)> sendDraft;
    std::function<void(state::ProviderContainer &, const QString &id)> retry;
};

// One document as its detail screen shows it, whatever its kind.
struct DocumentDetail {
    QString number;
    QString clientName;
    QString status;
    bool draft = false;
    QString pill; // under the number; may be empty
    QList<QPair<QString, QString>> infoRows;
    bool infoCardWhenEmpty = false; // an empty card keeps its place instead of going
    QList<LineItem> items;
    docui::TotalsSpec totals;
    QList<InvoicePayment> payments;
    std::optional<QString> notes;
};

// The page of one quotation or invoice: the header band (back, edit for drafts, PDF), the info
// rows, the lines, the totals with their tax rows, the payments, the notes and the actions. Each
// kind describes its record and adds the actions of its status under the shared send button.
class DocumentDetailScreen : public QWidget {
    Q_OBJECT
public:
    QString id() const { return _id; }
    AsyncView *view() const { return _view; }
    // The shown action button with this label, or nullptr.
    AppButton *actionButton(const QString &label) const;
    // The labels of the shown action buttons, in order.
    QStringList actionLabels() const;

    // Runs the service's send (drafts only), then opens the PDF preview.
    QCoro::Task<> send(AppButton *button, bool alreadySent);

protected:
    DocumentDetailScreen(Router &router, QString id, DocumentKind kind, QWidget *parent);

    // Builds the page for `detail`; `addActions` puts the kind's own buttons under the send button.
    QWidget *body(const DocumentDetail &detail, const std::function<void(QVBoxLayout *)> &addActions);
    // A button for the action column, already wired to `onPressed`.
    AppButton *actionButtonFor(const QString &label, const QString &objectName, const QString &icon, bool outlined,
                               std::function<void(AppButton *)> onPressed);
    void openRoute(const QString &route) const;
    // Back where the user came from; to the documents list when the page was opened directly.
    void goBack() const;

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    AsyncView *_view;

private:
    QWidget *buildColumn(const DocumentDetail &detail);
    QWidget *buildActions(bool draft, const std::function<void(QVBoxLayout *)> &addActions);
    docui::DetailHeaderSpec headerSpec(const DocumentDetail &detail) const;

    QString _id;
    DocumentKind _kind;
    QWidget *_actions = nullptr;
};
