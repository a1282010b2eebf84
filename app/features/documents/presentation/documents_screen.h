#pragma once

#include "features/documents/presentation/document_card.h"

#include <QAbstractButton>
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

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildSearchToggle();
    QWidget *_buildSearchBox();
    QWidget *_buildTabBar();
    void _buildTabViews(QVBoxLayout *col);
    QWidget *_buildRefresh();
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
