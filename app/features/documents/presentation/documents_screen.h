#pragma once

#include "features/documents/presentation/document_card.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AsyncView;
class DocumentsTable;
class QStackedWidget;
class QTimer;
class PageScaffold;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace state {
class ProviderContainer;
}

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
    // Fetches both lists again (the header's refresh, F5, Ctrl+R), keeping them on screen meanwhile.
    void refresh();
    QLineEdit *searchField() const { return _search; }
    AsyncView *tabView(int tab) const { return tab == 0 ? _quotes : _invoices; }
    // The cards the tab shows now.
    QList<DocumentCard *> cards(int tab) const;
    // The add button's sheet.
    void openNewDocSheet();
    QAbstractButton *addButton() const { return _fab; }
    // From this width of the page on, the list is a table: a window of about 1270 px with the
    // navigation rail, so a 1366 px laptop gets the table and a 1200 px window keeps the cards.
    static constexpr int wideFrom = 1180;
    bool isWide() const { return _wide; }
    DocumentsTable *table(int tab) const { return _tables[tab == 0 ? 0 : 1]; }
    // Ctrl+F: the search opens if it was closed and takes the focus.
    void focusSearch();

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildSearchToggle();
    QWidget *_buildSearchBox();
    QWidget *_buildTabBar();
    void _buildTabViews(QVBoxLayout *col);
    QWidget *_buildRefresh();
    void _watchCounts();
    void _placeFab();
    void _updateTabs();
    void _buildTables(QVBoxLayout *col);
    void _applyWidth();
    void _fitBody();
    void _open(int tab, const QString &id);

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
    QWidget *_body;
    QStackedWidget *_tableStack;
    DocumentsTable *_tables[2];
    QTimer *_searchPause;
    bool _wide = false;
    int _tab = 0;
    bool _searching = false;
    std::optional<int> _counts[2];
};
