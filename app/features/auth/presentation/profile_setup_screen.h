#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppButton;
struct AppException;
class QScrollArea;
class AppTextField;
class GstRegistrationFields;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class Router;
namespace state {
class ProviderContainer;
}

// How long the success overlay stays before the dashboard; tests shorten it.
struct ProfileSetupTimings {
    int finishPauseMs = 700;
};

// "/setup": the last step of a sign-up. Asks for the optional contact, location and tax details,
// stores them on the business profile and enters the app at the dashboard; may be skipped.
class ProfileSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileSetupScreen(Router &router, ProfileSetupTimings timings = ProfileSetupTimings(), QWidget *parent = nullptr);
    ~ProfileSetupScreen() override;

    bool isSaving() const;
    bool isDone() const { return _done; }
    QWidget *successOverlay() const { return _overlay; }

    // Stores the entered details (skip: none) and finishes; never fails (failures become notices).
    QCoro::Task<> save(bool skip);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildForm();
    void _addActions(QVBoxLayout *col);
    QWidget *_buildScroll(QWidget *header, QWidget *form);
    void _chainFields();
    QCoro::Task<> _finish();
    void _showBusiness();
    void _focusFirstEmpty();
    bool _refuse(const AppException &e);
    AppTextField *_fieldFor(const QString &key) const;

    QPointer<Router> _router;
    QPointer<state::ProviderContainer> _container;
    ProfileSetupTimings _timings;
    bool _done = false;

    QLabel *_subline;
    QScrollArea *_scroll;
    AppTextField *_phone;
    AppTextField *_address;
    AppTextField *_city;
    AppTextField *_gstin;
    AppTextField *_pan;
    GstRegistrationFields *_gst = nullptr;
    AppButton *_saveButton;
    AppButton *_skipButton;
    QWidget *_overlay;
};
