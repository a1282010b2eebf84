#pragma once

#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>

#include <functional>
#include <optional>

// What a card of the documents list shows, worked out from the record.
struct DocCardModel {
    QString id;
    bool invoice = false;
    QString tag;       // "QUOTE" or "INVOICE"
    QString number;
    QString amount;    // the total in the default currency
    QString client;
    QString dateText;  // "5 Mar 25", "Due 5 Mar 25", "Overdue · 5 Mar 25" or empty
    bool overdue = false;
    QString itemsText; // "1 item", "3 items", or empty without lines
    QString status;
    QColor accent;
    std::optional<double> paidFraction; // partial invoices with a total above 0
    QString paidText;                   // "40% paid"
};

namespace docslist {
// "5 Mar 25" from an ISO 8601 date or date-time; empty for nothing or a text that does not parse.
QString shortDate(const std::optional<QString> &text);
// The side bar, tag and tint colour of a status.
QColor accentColor(const QString &status);
// `currency`: the business's, in which the amount is written.
DocCardModel cardModel(const Quotation &quotation, const QString &currency = QStringLiteral("INR"));
DocCardModel cardModel(const Invoice &invoice, const QDateTime &now = QDateTime::currentDateTime(),
                       const QString &currency = QStringLiteral("INR"));
} // namespace docslist

// One document of the list, painted in one go so a page of a hundred stays cheap to build and scroll.
class DocumentCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit DocumentCard(DocCardModel model, QWidget *parent = nullptr);
    const DocCardModel &model() const { return _model; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DocCardModel _model;
};

// The room left under the last card of a list: the documents page's floating button (60) and a gap.
inline constexpr int documentListEndRoom = 60 + 32;

// The scrolling column of cards of one tab (space at the end for the floating button).
QWidget *documentList(const QList<DocCardModel> &cards, const std::function<void(const DocCardModel &)> &onTap);
