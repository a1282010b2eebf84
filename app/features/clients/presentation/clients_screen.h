#pragma once

#include "core/state/async_value.h"
#include "features/clients/domain/client.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AsyncView;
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

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildSearchBox();
    QWidget *_buildList(const QList<Client> &clients);
    void _showCount(const state::AsyncValue<QList<Client>> &value);
    void _toggleSearch();
    void _open(const QString &location);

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
};
