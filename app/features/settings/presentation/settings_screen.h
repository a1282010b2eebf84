#pragma once

#include "features/auth/domain/business.h"
#include "features/settings/domain/profile_form.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class AppButton;
class AppTextField;
class HeroCard;
class PageScaffold;
class PdfBrandColorCard;
class PdfTemplateCard;
class QComboBox;
class GstRegistrationFields;
class QToolButton;
class Router;
class Spinner;

namespace state {
class ProviderContainer;
}

// The settings area ("/settings"): the business profile and document settings, shown or edited in
// place, the logo, the PDF layout and brand colour, and the way to tax rates, support, the account
// and sign-out. The profile lives on the service; the screen holds only the form being edited.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(Router &router, QWidget *parent = nullptr);

    bool isEditing() const { return _editing; }
    bool isSaving() const { return _saving; }
    bool isUploadingLogo() const { return _uploading; }
    // What the form holds now.
    ProfileForm form() const;
    // The logo address in use (with its version), empty without a logo.
    QUrl logoUrl() const { return _logoUrl; }
    PageScaffold *page() const { return _page; }
    HeroCard *heroCard() const { return _hero; }
    PdfTemplateCard *templateCard() const { return _templateCard; }
    PdfBrandColorCard *brandColorCard() const { return _colorCard; }

    void startEditing();
    void cancelEditing();
    // The open form differs from the stored profile.
    bool hasUnsavedChanges() const;
    // True when the screen may lose its form now; asks "Discard changes?" first when it holds edits.
    QCoro::Task<bool> mayLeave();
    // Back while editing: closes the form, after the same question.
    QCoro::Task<> leaveEditing();
    QCoro::Task<> save();
    QCoro::Task<> pickLogo();
    QCoro::Task<> logout();

private:
    QWidget *_buildViewSection();
    QWidget *_buildEditSection();
    QWidget *_buildMoreSection();
    void _onSession(const std::optional<Business> &business);
    void _syncFromBusiness();
    void _setEditing(bool editing);
    void _setSaving(bool saving);
    void _setUploading(bool uploading);
    // Marks the fields the service refused; the first of them, or nullptr.
    AppTextField *_markRefused(const QStringList &fields);
    void _refreshLogo();
    void _fillCurrencies(const QString &selected);

    QPointer<Router> _router;
    state::ProviderContainer *_container;
    PageScaffold *_page;
    QToolButton *_editButton;
    QToolButton *_saveButton;
    Spinner *_saveSpinner;
    HeroCard *_hero;
    QWidget *_viewHolder;
    QWidget *_viewSection = nullptr;
    QWidget *_editSection;
    QWidget *_moreSection;
    PdfTemplateCard *_templateCard;
    PdfBrandColorCard *_colorCard;
    QHash<QString, AppTextField *> _fields; // by the profile's JSON key
    QComboBox *_currency;
    GstRegistrationFields *_gst = nullptr;
    AppButton *_cancelButton;

    std::optional<Business> _business;
    bool _editing = false;
    bool _saving = false;
    bool _uploading = false;
    bool _synced = false;
    bool _asking = false;
    ProfileForm _pristine; // the form as last filled from the profile
    qint64 _logoVersion;
    QUrl _logoUrl;
    QImage _logoImage;
};
