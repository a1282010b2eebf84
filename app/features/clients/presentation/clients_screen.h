#pragma once

#include "core/state/async_value.h"
#include "features/clients/domain/client.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AsyncView;
class ClientsTable;
class QTimer;
class FloatingActionButton;
class QLabel;
class QLineEdit;
class QVariantAnimation;
class Router;
namespace state {
class ProviderContainer;
}

// "/clients": every client as a card, a search mode that asks the service on each keystroke, and the
// button that adds a client. Search mode and text last as long as the screen: coming back to the
// area starts with the full list.
class ClientsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ClientsScreen(Router &router, QWidget *parent = nullptr);
    ~ClientsScreen() override;

    // "1 client", "12 clients", and "No clients yet" for none (also when a search found nothing).
    // While the list loads, or when it could not be loaded, the header says that instead.
    static QString countLine(int count);

    bool isSearchMode() const { return _searchMode; }
    QString countText() const;
    QLineEdit *searchField() const { return _searchField; }
    AsyncView *body() const { return _body; }
    // From this width of the page on, the list is a table: a window of about 1270 px with the
    // navigation rail, so a 1366 px laptop gets the table and a 1200 px window keeps the cards.
    static constexpr int wideFrom = 1180;
    bool isWide() const { return _wide; }
    ClientsTable *table() const { return _table; }
    // Ctrl+F: the search opens if it was closed and takes the focus.
    void focusSearch();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildSearchBox();
    QWidget *_buildList(const QList<Client> &clients);
    void _showCount(const state::AsyncValue<QList<Client>> &value);
    void _toggleSearch();
    void _open(const QString &location);
    QWidget *_buildTable();
    void _applyWidth();

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    bool _searchMode = false;
    QLabel *_count = nullptr;
    QWidget *_toggle = nullptr;
    QWidget *_searchSlot = nullptr;
    QLineEdit *_searchField = nullptr;
    QVariantAnimation *_slide = nullptr;
    AsyncView *_body = nullptr;
    FloatingActionButton *_addButton = nullptr;
    QWidget *_tableSlot = nullptr;
    ClientsTable *_table = nullptr;
    QTimer *_searchPause = nullptr;
    bool _wide = false;
};
