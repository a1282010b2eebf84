/*
 * Builds the settings screen: a hero card with the logo, then either a read-only view of the
 * business or an edit form, then the PDF cards and a list of more settings. The session from
 * authControllerProvider drives it. Each change rebuilds the view section, but the form is filled
 * only once. _setEditing and _setSaving decide which sections and header actions are visible. save
 * checks the form locally, then stores it through runUserAction, and a refusal marks the named
 * fields. mayLeave guards leaving with unsaved edits, asking once at a time. A logo pick shows the
 * picture at once, uploads it, then fetches the stored copy under a fresh version stamp.
 */
#include "features/settings/presentation/settings_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/api_client.h"
#include "core/network/media_image.h"
#include "core/router/leave_guard.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/back_keys.h"
#include "core/widgets/labeled_combo.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/section_card.h"
#include "core/widgets/spinner.h"
#include "core/widgets/user_action.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/data/business_repository.h"
#include "features/settings/data/logo_file.h"
#include "features/settings/domain/currencies.h"
#include "features/settings/presentation/gst_registration_fields.h"
#include "features/settings/presentation/pdf_choice_cards.h"
#include "gst/gst_states.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/settings/presentation/export_data_sheet.h"
#include "features/support/presentation/support_sheet.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// key is both the entry in _fields and the prefix of the field's object name; label, hint and
// keyboard configure the text field.
struct FieldSpec {
    const char *key;
    const char *label;
    const char *hint;
    AppTextField::KeyboardType keyboard;
};

using KB = AppTextField::KeyboardType;
// Order here is the order of the profile grid. Every key must also be one that _syncFromBusiness
// and form() look up, because they dereference _fields.value without a null check.
const FieldSpec kProfileFields[] = {
    {"name", "Business name", "", KB::Text},   {"owner_name", "Owner name", "", KB::Text},
    {"email", "Email", "", KB::Email},         {"phone", "Phone", "", KB::Phone},
    {"address", "Address", "", KB::Text},      {"city", "City", "", KB::Text},
    {"gstin", "GSTIN", "e.g. 27AABCU9603R1ZN", KB::Text}, {"pan", "PAN", "e.g. AAAAA0000A", KB::Text},
};

QString str(const char *s) { return QString::fromUtf8(s); }

// Milliseconds since the epoch, used as the version stamp in the logo address.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The service's answer becomes the session's business even when the screen has closed meanwhile.
QCoro::Task<Business> storeProfile(std::shared_ptr<BusinessRepository> repository,
                                   std::shared_ptr<AuthController> controller, Business updated)
{
    // The controller gets the business as the service returned it, not as typed. Repository and
    // controller are held by shared_ptr, so both outlive the screen across the await.
    Business stored = co_await repository->update(std::move(updated));
    controller->updateBusiness(stored);
    co_return stored;
}

std::optional<Business> withLogo(const AuthState &state, const QString &logoUrl)
{
    if (!state.business)
        return std::nullopt;
    // Without a session business there is nothing to update, so the caller skips updateBusiness.
    return state.business->copyWith({.logoUrl = logoUrl});
}

QCoro::Task<QString> uploadLogo(std::shared_ptr<BusinessRepository> repository, std::shared_ptr<AuthController> controller,
                                QString picked)
{
    // The temporary directory lives until the coroutine ends, so the prepared file exists for the
    // whole upload and is removed afterwards.
    QTemporaryDir work;
    const QString file = LogoFile::prepared(picked, work.path());
    const QString logoUrl = co_await repository->uploadLogo(file);
    // The session state is read after the upload, so only logoUrl is replaced on whatever business
    // is current by then.
    if (std::optional<Business> updated = withLogo(controller->state(), logoUrl))
        controller->updateBusiness(*updated);
    co_return logoUrl;
}

AppDialog::Confirm logoutQuestion()
{
    return AppDialog::Confirm{.title = QStringLiteral("Log out?"),
                              .message = QStringLiteral("You can log back in any time with your email."),
                              .confirmLabel = QStringLiteral("Log out"),
                              .cancelLabel = QStringLiteral("Cancel"),
                              .danger = true,
                              .icon = QStringLiteral("settings-logout")};
}

AppDialog::Confirm discardQuestion()
{
    return AppDialog::Confirm{.title = QStringLiteral("Discard changes?"),
                              .message = QStringLiteral("What you changed in your business profile will be lost."),
                              .confirmLabel = QStringLiteral("Discard"),
                              .cancelLabel = QStringLiteral("Keep editing"),
                              .danger = true};
}

QLabel *caption(const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QStringLiteral("moreSettingsCaption"));
    AppTextStyles::muted().withSize(12).withWeight(700).applyTo(l);
    l->setContentsMargins(4, 8, 0, 0);
    return l;
}

QWidget *currencyField(QComboBox *box)
{
    return labeledCombo(QStringLiteral("Currency"), box, QStringLiteral("currencyField"));
}

} // namespace

// _logoVersion starts at construction time, so the screen's first logo address carries a stamp.
SettingsScreen::SettingsScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()),
      _page(new PageScaffold(QStringLiteral("Settings"))), _editButton(new QToolButton), _saveButton(new QToolButton),
      _saveSpinner(new Spinner(20)), _hero(new HeroCard), _viewHolder(new QWidget), _currency(new QComboBox),
      _logoVersion(nowMs())
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_page);

    _editButton->setObjectName(QStringLiteral("editButton"));
    _editButton->setAccessibleName(QStringLiteral("Edit profile"));
    _editButton->setToolTip(QStringLiteral("Edit profile"));
    _editButton->setIcon(QIcon(AppIcon::pixmap(QStringLiteral("edit"), 22, AppColors::ink)));
    _editButton->setIconSize(QSize(22, 22));
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setText(QStringLiteral("Save"));
    _saveButton->setFont(AppFonts::font(AppFonts::inter, 15, 700));
    // Both header buttons share this style; the colours come from AppColors.
    for (QToolButton *b : {_editButton, _saveButton}) {
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 8px 10px; border-radius: 18px; color: %1; }"
                                        "QToolButton:hover, QToolButton:focus { background: %2; }")
                             .arg(AppColors::brand.name(), AppColors::rowHover.name()));
    }
    _saveSpinner->setObjectName(QStringLiteral("saveSpinner"));
    _saveSpinner->setColor(AppColors::brand);
    _saveSpinner->setStroke(2.5);
    // The header holds spinner, Save and Edit, and _setEditing/_setSaving keep at most one of them
    // visible.
    _page->addHeaderAction(_saveSpinner);
    _page->addHeaderAction(_saveButton);
    _page->addHeaderAction(_editButton);
    connect(_editButton, &QToolButton::clicked, this, &SettingsScreen::startEditing);
    connect(_saveButton, &QToolButton::clicked, this, [this] { save(); });
    _saveButton->setToolTip(AppKeys::withKey(QStringLiteral("Save"), AppKeys::save()));
    // The save shortcut stays attached all the time but only acts while editing.
    AppKeys::attach(this, AppKeys::save(), [this] {
        if (_editing)
            save();
    });

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 32);
    col->setSpacing(14);
    col->addWidget(_hero);
    auto *holder = new QVBoxLayout(_viewHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_viewHolder);
    _editSection = _buildEditSection();
    col->addWidget(_editSection);
    _templateCard = new PdfTemplateCard;
    _colorCard = new PdfBrandColorCard;
    col->addWidget(_templateCard);
    col->addWidget(_colorCard);
    _moreSection = _buildMoreSection();
    col->addWidget(_moreSection);
    col->addStretch(1);
    _page->setBody(body);

    connect(_hero, &HeroCard::logoRequested, this, [this] { pickLogo(); });
    // This must come after the edit and more sections are built, because _setEditing shows and
    // hides them.
    _setEditing(false);
    _setSaving(false);
    // Without a container the screen shows the empty view built for no business, and no session
    // changes ever arrive.
    if (_container)
        state::watch(this, authControllerProvider, [this](const AuthState &s) { _onSession(s.business); }, _container);
    else
        _onSession(std::nullopt);
    // The form is not thrown away unasked: not by another area, its shortcut, nor the back action.
    LeaveGuard::install(this, [this] { return mayLeave(); });
    // Back is routed through leaveEditing, which asks before discarding; the last callable makes
    // this happen only while editing.
    BackKeys::interceptFor(this, [this] { leaveEditing(); }, [this] { return _editing; });
}

QWidget *SettingsScreen::_buildEditSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("editSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    QList<QWidget *> profile;
    for (const FieldSpec &f : kProfileFields) {
        // Each field is stored under its spec key, which is how form(), _syncFromBusiness and
        // _markRefused reach it.
        auto *field = new AppTextField(str(f.label), {.hint = str(f.hint), .maxLines = 1, .keyboardType = f.keyboard});
        field->setObjectName(str(f.key) + QStringLiteral("Field"));
        _fields.insert(str(f.key), field);
        profile.append(field);
    }
    col->addWidget(new SectionCard(QStringLiteral("Business profile"), QStringLiteral("settings-store"), AppColors::brand,
                                   {new FieldGrid(profile)}));

    // Tax label and both prefixes join _fields too, so they take part in form(), the sync and
    // error marking.
    auto *taxLabel = new AppTextField(QStringLiteral("Tax label"), {.hint = QStringLiteral("GST, VAT, Sales Tax…")});
    taxLabel->setObjectName(QStringLiteral("tax_labelField"));
    _fields.insert(QStringLiteral("tax_label"), taxLabel);
    auto *taxRates = new SettingsRow(QStringLiteral("percent"), QStringLiteral("Manage tax rates"),
                                     QStringLiteral("Set up named rates like CGST, SGST, VAT to apply per line item"));
    taxRates->setObjectName(QStringLiteral("editTaxRatesRow"));
    taxRates->setCarded(false);
    connect(taxRates, &QAbstractButton::clicked, this, [this] {
        if (_router)
            _router->push(QStringLiteral("/tax-rates"));
    });
    auto *invoicePrefix = new AppTextField(QStringLiteral("Invoice prefix"), {.hint = QStringLiteral("INV-")});
    invoicePrefix->setObjectName(QStringLiteral("invoice_prefixField"));
    auto *quotePrefix = new AppTextField(QStringLiteral("Quote prefix"), {.hint = QStringLiteral("QT-")});
    quotePrefix->setObjectName(QStringLiteral("quote_prefixField"));
    _fields.insert(QStringLiteral("invoice_prefix"), invoicePrefix);
    _fields.insert(QStringLiteral("quote_prefix"), quotePrefix);
    auto *prefixes = new QWidget;
    auto *prefixRow = new QHBoxLayout(prefixes);
    prefixRow->setContentsMargins(0, 0, 0, 0);
    prefixRow->setSpacing(12);
    prefixRow->addWidget(invoicePrefix, 1);
    prefixRow->addWidget(quotePrefix, 1);
    col->addWidget(new SectionCard(QStringLiteral("Document settings"), QStringLiteral("document-outlined"), AppColors::brand,
                                   {currencyField(_currency), taxLabel, taxRates, prefixes}));
    _gst = new GstRegistrationFields;
    // The GST section follows the GSTIN as it is typed, and _syncFromBusiness also sets it
    // directly.
    connect(_fields.value(QStringLiteral("gstin")), &AppTextField::textChanged, _gst,
            [this](const QString &gstin) { _gst->setGstin(gstin); });
    col->addWidget(new SectionCard(QStringLiteral("GST registration"), QStringLiteral("percent"), AppColors::brand, {_gst}));

    _cancelButton = new AppButton(QStringLiteral("Cancel"), [this] { cancelEditing(); });
    _cancelButton->setObjectName(QStringLiteral("cancelButton"));
    _cancelButton->setOutlined(true);
    col->addWidget(_cancelButton);

    // A refused field shows so until it is typed in again.
    for (AppTextField *field : std::as_const(_fields))
        connect(field, &AppTextField::textChanged, field, [field] { field->setError(false); });
    return section;
}

QWidget *SettingsScreen::_buildViewSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("viewSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    // With no business the section stays empty but is still returned, so the holder always has a
    // widget to show.
    if (!_business)
        return section;
    const Business &b = *_business;
    QList<QWidget *> profile{new InfoRow(QStringLiteral("settings-store"), QStringLiteral("Business"), b.name),
                             new InfoRow(QStringLiteral("settings-person"), QStringLiteral("Owner"), b.ownerName),
                             new InfoRow(QStringLiteral("signin-mail"), QStringLiteral("Email"), b.email)};
    // Labels and field pointers pair up by position with icons below; the loop's 5 must match both
    // arrays.
    const std::pair<const char *, const std::optional<QString> *> optional[] = {
        {"Phone", &b.phone}, {"Address", &b.address}, {"City", &b.city}, {"GSTIN", &b.gstin}, {"PAN", &b.pan}};
    const char *icons[] = {"signin-phone", "signin-location", "signin-location", "signin-badge", "signin-badge"};
    // An optional value gets a row only when it is present and not empty.
    for (int i = 0; i < 5; ++i)
        if (*optional[i].second && !(*optional[i].second)->isEmpty())
            profile.append(new InfoRow(str(icons[i]), str(optional[i].first), **optional[i].second));
    col->addWidget(new SectionCard(QStringLiteral("Business profile"), QStringLiteral("settings-store"), AppColors::brand,
                                   {new FieldGrid(profile)}));
    col->addWidget(new SectionCard(
        QStringLiteral("Document settings"), QStringLiteral("document-outlined"), AppColors::brand,
        {new FieldGrid({new InfoRow(QStringLiteral("settings-currency"), QStringLiteral("Currency"), b.currency),
                        new InfoRow(QStringLiteral("percent"), QStringLiteral("Tax label"), b.taxLabel),
                        new InfoRow(QStringLiteral("doc-invoice"), QStringLiteral("Invoice prefix"), b.invoicePrefix),
                        new InfoRow(QStringLiteral("document-outlined"), QStringLiteral("Quote prefix"), b.quotePrefix)})}));
    // The GST card appears only for registered businesses. A missing state code passes an empty
    // string to stateLabel.
    if (b.isGstRegistered()) {
        const QString kind = b.isCompositionScheme() ? QStringLiteral("Composition scheme") : QStringLiteral("Regular");
        col->addWidget(new SectionCard(
            QStringLiteral("GST registration"), QStringLiteral("percent"), AppColors::brand,
            {new FieldGrid({new InfoRow(QStringLiteral("percent"), QStringLiteral("Registration"), kind),
                            new InfoRow(QStringLiteral("settings-store"), QStringLiteral("State"),
                                        gst::stateLabel(b.stateCode.value_or(QString()))),
                            new InfoRow(QStringLiteral("document-outlined"), QStringLiteral("HSN/SAC digits"),
                                        QString::number(b.hsnDigits))})}));
    }
    auto *taxRates = new SettingsRow(QStringLiteral("percent"), QStringLiteral("Manage tax rates"));
    taxRates->setObjectName(QStringLiteral("taxRatesRow"));
    connect(taxRates, &QAbstractButton::clicked, this, [this] {
        if (_router)
            _router->push(QStringLiteral("/tax-rates"));
    });
    col->addWidget(taxRates);
    return section;
}

QWidget *SettingsScreen::_buildMoreSection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("moreSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(caption(QStringLiteral("MORE SETTINGS")));
    auto *support = new SettingsRow(QStringLiteral("settings-support"), QStringLiteral("Contact support"));
    support->setObjectName(QStringLiteral("supportRow"));
    auto *exportRow = new SettingsRow(QStringLiteral("settings-export"), QStringLiteral("Export my data"));
    exportRow->setObjectName(QStringLiteral("exportDataRow"));
    auto *account = new SettingsRow(QStringLiteral("settings-account"), QStringLiteral("Manage account"));
    account->setObjectName(QStringLiteral("manageAccountRow"));
    auto *logoutRow = new SettingsRow(QStringLiteral("settings-logout"), QStringLiteral("Log out"), {}, true);
    logoutRow->setObjectName(QStringLiteral("logoutRow"));
    connect(support, &QAbstractButton::clicked, this, [this] { showSupportSheet(this); });
    connect(exportRow, &QAbstractButton::clicked, this, [this] { showExportDataSheet(this); });
    connect(account, &QAbstractButton::clicked, this, [this] {
        if (_router)
            _router->push(QStringLiteral("/manage-account"));
    });
    connect(logoutRow, &QAbstractButton::clicked, this, [this] { logout(); });
    for (QWidget *row : {support, exportRow, account, logoutRow})
        col->addWidget(row);
    return section;
}

void SettingsScreen::_onSession(const std::optional<Business> &business)
{
    _business = business;
    // Runs on every session change: the hero and the whole view section are rebuilt from the new
    // business.
    _hero->setBusiness(business);
    auto *fresh = _buildViewSection();
    // The new section is built before the old one goes. The old one is removed with deleteLater,
    // so it is deleted by the event loop rather than immediately.
    if (_viewSection)
        _viewSection->deleteLater();
    _viewSection = fresh;
    _viewHolder->layout()->addWidget(fresh);
    // The form is filled once, from the first business seen; later changes do not overwrite typing.
    if (!_synced && business) {
        _synced = true;
        _syncFromBusiness();
    }
    // Called on every change, but _refreshLogo returns early when the logo address is unchanged.
    _refreshLogo();
}

void SettingsScreen::_fillCurrencies(const QString &selected)
{
    _currency->clear();
    // A stored code outside the list stays choosable, shown alone, so a save keeps it.
    bool known = false;
    // The whole list is scanned before anything is added, so the unknown-code entry can go first.
    for (const Currency &c : currencies::all())
        known = known || c.code == selected;
    // A stored code such as "XYZ" that is not in the list is inserted at index 0 and selected. An
    // empty code adds nothing; findData then gives −1, and max picks index 0.
    if (!known && !selected.isEmpty())
        _currency->addItem(currencies::display(selected), selected);
    for (const Currency &c : currencies::all())
        _currency->addItem(currencies::display(c.code), c.code);
    _currency->setCurrentIndex(std::max(0, _currency->findData(selected)));
}

void SettingsScreen::_syncFromBusiness()
{
    if (!_business)
        return;
    const ProfileForm f = ProfileForm::of(*_business);
    const std::pair<const char *, QString> values[] = {
        {"name", f.name}, {"owner_name", f.ownerName}, {"email", f.email}, {"phone", f.phone}, {"address", f.address},
        {"city", f.city}, {"gstin", f.gstin}, {"pan", f.pan}, {"tax_label", f.taxLabel},
        {"invoice_prefix", f.invoicePrefix}, {"quote_prefix", f.quotePrefix}};
    // Setting the text also emits textChanged, which clears the error, and setError(false) clears
    // it explicitly as well.
    for (const auto &[key, value] : values) {
        AppTextField *field = _fields.value(str(key));
        field->setText(value);
        field->setError(false);
    }
    _fillCurrencies(f.currency);
    _gst->setGstin(f.gstin);
    _gst->setValues(f.gstRegistration, f.stateCode, f.hsnDigits, f.lutReference);
    // The snapshot taken here is what hasUnsavedChanges compares against, so a freshly synced form
    // counts as unchanged.
    _pristine = form();
}

ProfileForm SettingsScreen::form() const
{
    // The values must follow ProfileForm's member order, because this is aggregate initialisation
    // by position.
    auto text = [this](const char *key) { return _fields.value(str(key))->text(); };
    ProfileForm f{text("name"),      text("owner_name"), text("email"),          text("phone"),
                  text("address"),   text("city"),       text("gstin"),          text("pan"),
                  text("tax_label"), text("invoice_prefix"), text("quote_prefix"), _currency->currentData().toString(),
                  _gst->registration(), _gst->stateCode(), _gst->hsnDigits(), _gst->lutReference()};
    return f;
}

void SettingsScreen::_setEditing(bool editing)
{
    _editing = editing;
    _viewHolder->setVisible(!editing);
    _editSection->setVisible(editing);
    _moreSection->setVisible(!editing);
    _editButton->setVisible(!editing);
    // Save and the spinner also depend on _saving, so entering edit mode during a save shows the
    // spinner.
    _saveButton->setVisible(editing && !_saving);
    _saveSpinner->setVisible(editing && _saving);
}

void SettingsScreen::startEditing()
{
    if (_editing)
        return;
    _setEditing(true);
    // Editing starts with the cursor in the business name.
    _fields.value(QStringLiteral("name"))->editor()->setFocus(Qt::OtherFocusReason);
}

void SettingsScreen::cancelEditing()
{
    // The form is reset from the current _business, which may be newer than when editing started
    // because every session change updates it.
    _syncFromBusiness();
    _setEditing(false);
    _editButton->setFocus(Qt::OtherFocusReason);
}

bool SettingsScreen::hasUnsavedChanges() const
{
    // Outside edit mode nothing counts as unsaved, so leaving is always allowed.
    return _editing && form() != _pristine;
}

QCoro::Task<bool> SettingsScreen::mayLeave()
{
    if (!hasUnsavedChanges())
        co_return true;
    // A second request while the question is open is refused rather than opening another dialog.
    if (_asking)
        co_return false;
    QPointer<SettingsScreen> self = this;
    _asking = true;
    auto asking = AppDialog::confirm(this, discardQuestion());
    const bool discard = co_await std::move(asking);
    // If the screen was destroyed during the dialog, leaving is refused and no member is touched.
    if (!self)
        co_return false;
    _asking = false;
    co_return discard;
}

QCoro::Task<> SettingsScreen::leaveEditing()
{
    QPointer<SettingsScreen> self = this;
    auto asking = mayLeave();
    const bool allowed = co_await std::move(asking);
    // _editing is checked again because a save or cancel may have ended editing while the dialog
    // was open.
    if (self && allowed && _editing)
        cancelEditing();
}

void SettingsScreen::_setSaving(bool saving)
{
    _saving = saving;
    _saveButton->setVisible(_editing && !saving);
    _saveSpinner->setVisible(_editing && saving);
}

AppTextField *SettingsScreen::_markRefused(const QStringList &fields)
{
    AppTextField *first = nullptr;
    for (const QString &key : fields)
        if (AppTextField *field = _fields.value(key)) {
            field->setError(true);
            // first becomes the earliest listed key that names a known field; unknown keys are
            // skipped.
            first = first ? first : field;
        }
    if (first) {
        first->editor()->setFocus(Qt::OtherFocusReason);
        // The 60 px vertical margin keeps the field clear of the scroll area's edges.
        _page->scrollArea()->ensureWidgetVisible(first, 0, 60);
    }
    return first;
}

QCoro::Task<> SettingsScreen::save()
{
    // save is not a coroutine. Each early exit returns finishedUserAction(), an already finished
    // task, so callers can treat every path the same.
    if (!_container || _saving)
        return finishedUserAction();
    // The session is read at save time, and profileFromForm builds on the business stored then.
    const AuthState session = _container->read(authControllerProvider);
    if (!session.business)
        return finishedUserAction();
    const ProfileForm typed = form();
    // Required values are checked before GST, so only one problem is reported per attempt.
    if (const std::optional<ProfileFormProblem> problem = missingRequiredValue(typed)) {
        AppTextField *first = _markRefused(problem->fields);
        AppSnack::error(this, problem->message, first ? QList<QWidget *>{first} : QList<QWidget *>{});
        return finishedUserAction();
    }
    if (const std::optional<ProfileFormProblem> problem = gstProblem(typed)) {
        AppTextField *first = _markRefused(problem->fields);
        // A GST problem that names no text field is marked on the GST state selector, and the
        // notice is placed relative to the GST section.
        if (!first)
            _gst->markStateRefused();
        AppSnack::error(this, problem->message, first ? QList<QWidget *>{first} : QList<QWidget *>{_gst});
        return finishedUserAction();
    }
    // The updated business is built from the stored one plus the typed form before the request
    // starts.
    const Business updated = profileFromForm(*session.business, typed);
    return runUserAction(
        this, nullptr,
        [repository = _container->read(businessRepositoryProvider), controller = _container->notifier(authControllerProvider),
         updated] { return storeProfile(repository, controller, updated); },
        [this](Business) {
            // A new pristine snapshot means leaving after a successful save does not ask about
            // discarding.
            _pristine = form();
            _setEditing(false);
            AppSnack::success(this, QStringLiteral("Profile updated"));
        },
        {.showBusy = [this](bool busy) { _setSaving(busy); },
         .onAppException =
             [this](const AppException &e) {
                 // The refused field comes into view with the keyboard in it; the notice keeps clear of it.
                 AppTextField *first = _markRefused(e.fields);
                 // The notice is given the first refused field when there is one, matching how
                 // local validation places it.
                 AppSnack::error(this, e.message, first ? QList<QWidget *>{first} : QList<QWidget *>{});
                 return true;
             }});
}

QCoro::Task<> SettingsScreen::pickLogo()
{
    if (!_container || _uploading)
        return finishedUserAction();
    // An empty path from the dialog is treated as nothing chosen.
    const QString picked = FileDialog::openImage(this, QStringLiteral("Choose your logo"));
    if (picked.isEmpty())
        return finishedUserAction();
    // The picked picture shows under the veil at once; the stored one replaces it when it arrives.
    const QImage preview(picked);
    // A file that does not load as an image keeps the current picture until the upload result
    // arrives.
    if (!preview.isNull())
        _hero->logoBox()->setImage(preview);
    return runUserAction(
        this, nullptr,
        [repository = _container->read(businessRepositoryProvider), controller = _container->notifier(authControllerProvider),
         picked] { return uploadLogo(repository, controller, picked); },
        [this](const QString &) {
            // A new stamp is passed to logoAddress; when that changes the address, _refreshLogo
            // fetches anew instead of returning early.
            _logoVersion = nowMs();
            _refreshLogo();
            AppSnack::success(this, QStringLiteral("Logo updated"));
        },
        {.showBusy = [this](bool busy) { _setUploading(busy); },
         .onAppException =
             [this](const AppException &) {
                 // On a failed upload the last fetched logo replaces the preview.
                 _hero->logoBox()->setImage(_logoImage);
                 return false;
             }});
}

void SettingsScreen::_setUploading(bool uploading)
{
    _uploading = uploading;
    _hero->setUploading(uploading);
}

void SettingsScreen::_refreshLogo()
{
    // Without a container the base address is empty.
    const QString base = _container ? _container->read(apiClientOptionsProvider).baseUrl : QString();
    const QUrl url = _business ? logoAddress(_business->logoUrl, _logoVersion, base) : QUrl();
    // An unchanged address returns early, so a new picture at the same address is only fetched
    // once _logoVersion changes.
    if (url == _logoUrl)
        return;
    _logoUrl = url;
    if (url.isEmpty()) {
        _logoImage = QImage();
        // During an upload the preview stays on screen; only the stored image is cleared.
        if (!_uploading)
            _hero->logoBox()->setImage(_logoImage);
        return;
    }
    QCoro::connect(MediaImage::fetch(url), this, [this, url](const QImage &image) {
        // An older address answering late must not replace a newer picture.
        if (url != _logoUrl)
            return;
        // _logoImage keeps the last fetched picture so a failed upload can restore it.
        _logoImage = image;
        _hero->logoBox()->setImage(image);
    });
}

QCoro::Task<> SettingsScreen::logout()
{
    QPointer<SettingsScreen> self(this);
    auto asking = AppDialog::confirm(this, logoutQuestion());
    const bool yes = co_await std::move(asking);
    // Nothing happens if the user declined, the screen is gone, or there is no container.
    if (!yes || !self || !_container)
        co_return;
    try {
        auto controller = _container->notifier(authControllerProvider);
        // A logout failure shows the error and leaves the user on this screen.
        auto leaving = controller->logout();
        co_await std::move(leaving);
    } catch (...) {
        if (self)
            AppSnack::error(self, errorMessage(std::current_exception()));
        co_return;
    }
    // Navigation to onboarding happens only after logout completed without throwing.
    if (self && _router)
        _router->go(QStringLiteral("/onboarding"));
}
