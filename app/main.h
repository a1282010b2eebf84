#pragma once

#include <QWidget>

class QStackedWidget;
namespace state {
class ProviderContainer;
}

// The root view: shows the router's pages, offers the back action, and tells the user when the
// session was lost or the keychain could not be reached. With a service address that would carry
// the tokens unencrypted to another machine it shows only why the app cannot start, and sends
// nothing. `container` must outlive it.
class DorveltaApp : public QWidget {
    Q_OBJECT
public:
    explicit DorveltaApp(state::ProviderContainer *container, QWidget *parent = nullptr);
    ~DorveltaApp() override;

    QStackedWidget *pages() const { return _pages; }
    // Why the app did not start (the text its window shows), or empty when it started.
    QString startupProblem() const { return _startupProblem; }

private:
    state::ProviderContainer *_container;
    QStackedWidget *_pages;
    QString _startupProblem;
};

// Starts the app inside `parent`: theme and fonts, the root container (with the credential store
// the host registered and the service at `serviceAddress`, the built-in one when empty), then the
// root view, which creates the router.
DorveltaApp *startApp(QWidget *parent = nullptr, const QString &serviceAddress = QString());
