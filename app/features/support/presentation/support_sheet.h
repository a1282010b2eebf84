#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class AppButton;
class AppTextField;

namespace state {
class ProviderContainer;
}

// "Contact support": a title and a description sent to the service. The texts live only while the
// sheet is open; a failed send keeps them for another try.
class SupportSheet : public QWidget {
    Q_OBJECT
public:
    explicit SupportSheet(QWidget *parent = nullptr);

    QCoro::Task<> submit();

private:
    state::ProviderContainer *_container;
    AppTextField *_title;
    AppTextField *_description;
    AppButton *_sendButton;
};

// Opens the sheet over `context`'s window; completes when it closes.
QCoro::Task<> showSupportSheet(QWidget *context);
