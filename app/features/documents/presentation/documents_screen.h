#pragma once

#include "features/documents/domain/invoice.h"
#include "features/documents/domain/quotation.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AsyncView;
class PageScaffold;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace state {
class ProviderContainer;
}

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
DocCardModel cardModel(const Quotation &quotation);
DocCardModel cardModel(const Invoice &invoice, const QDateTime &now = QDateTime::currentDateTime());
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

// The scrolling column of cards of one tab (space at the end for the floating button).
QWidget *documentList(const QList<DocCardModel> &cards, const std::function<void(const DocCardModel &)> &onTap);

// "/documents": quotations and invoices in two tabs with a search over both, and the button that
// starts a new document or the rate card export.
class DocumentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DocumentsScreen(Router &router, QWidget *parent = nullptr);
    ~DocumentsScreen() override;

    int currentTab() const { return _tab; }
    void setTab(int tab);
    // "Quotations", or "Quotations  12" when the (filtered) list holds documents.
    QString tabLabel(int tab) const;
    bool isSearching() const { return _searching; }
    void toggleSearch();
    QLineEdit *searchField() const { return _search; }
    AsyncView *tabView(int tab) const { return tab == 0 ? _quotes : _invoices; }
    // The cards the tab shows now.
    QList<DocumentCard *> cards(int tab) const;
    // The add button's sheet.
    void openNewDocSheet();
    QAbstractButton *addButton() const { return _fab; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildSearchToggle();
    QWidget *_buildSearchBox();
    QWidget *_buildTabBar();
    void _buildTabViews(QVBoxLayout *col);
    void _watchCounts();
    void _placeFab();
    void _updateTabs();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    PageScaffold *_page;
    QWidget *_searchBox;
    QLineEdit *_search;
    QVariantAnimation *_searchAnim;
    QAbstractButton *_searchToggle;
    QList<QAbstractButton *> _tabButtons;
    AsyncView *_quotes;
    AsyncView *_invoices;
    QAbstractButton *_fab;
    int _tab = 0;
    bool _searching = false;
    std::optional<int> _counts[2];
};
