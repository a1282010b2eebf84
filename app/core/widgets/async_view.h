#pragma once

#include "core/state/providers.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QStackedLayout;
class QVariantAnimation;

// Shows an asynchronous value: a spinner while it loads, its error with "Retry", or the content.
// After a refresh (the provider was invalidated) the previous content or error stays until the new
// result arrives; after a watched input changed it shows the spinner (AsyncValue::when decides).
//
//   auto *view = new AsyncView(this);
//   view->watch(clientsListProvider, [this](const QList<Client> &clients) { return _fillList(clients); });
class AsyncView : public QWidget {
    Q_OBJECT
public:
    enum class Face { Loading, Error, Data };

    explicit AsyncView(QWidget *parent = nullptr);

    void setOnRetry(std::function<void()> onRetry) { _onRetry = std::move(onRetry); }
    // A header shown above the spinner and the error (a page whose content brings its own header
    // keeps a way back while it loads or after it failed); hidden while the content shows.
    void setWaitingHeader(QWidget *header);

    // `data(value)` gives the content widget; returning the widget already shown updates it in place
    // (no new fade), a new widget replaces the old one.
    template <class T, class D>
    void setValue(const state::AsyncValue<T> &value, D &&data)
    {
        value.when([this] { showLoading(); }, [this, &data](const T &v) { showData(data(v)); },
                   [this](std::exception_ptr e) { showError(e); });
    }

    // Follows `provider` until this view is destroyed; "Retry" invalidates it.
    template <state::ProviderLike P, class D>
    void watch(const P &provider, D data, state::ProviderContainer *c = state::ProviderContainer::current())
    {
        QPointer<state::ProviderContainer> container = c;
        const auto key = provider.key();
        _onRetry = [container, key] {
            if (container)
                container->invalidateKey(key);
        };
        state::watch(this, provider, [this, data](const typename P::Value &v) { setValue(v, data); }, c);
    }

    void showLoading();
    void showError(std::exception_ptr error);
    void showData(QWidget *content);

    Face face() const { return _face; }
    QString errorText() const;
    QWidget *content() const { return _content; }

private:
    void _setFace(Face face);

    QWidget *_waitingHeader = nullptr;
    QStackedLayout *_stack;
    QWidget *_loadingPage;
    QWidget *_errorPage;
    QLabel *_errorLabel;
    QWidget *_dataPage;
    QPointer<QWidget> _content;
    QVariantAnimation *_fade;
    Face _face = Face::Loading;
    std::function<void()> _onRetry;
};
