/*
 * Builds the second sign-up step: a header band with the brand row, a step pill and a subline
 * naming the business, over cards for phone, address, city, GSTIN, PAN and GST registration
 * details, a note and the save and skip buttons, all in one scroll area. The subline follows the
 * auth controller through state::watch. save reads the signed-in business, turns the trimmed
 * fields into BusinessChanges and checks that a GST state can be found; storeProfile then writes
 * through the business repository and passes the stored record to the auth controller. Saving and
 * skipping both end in _finish, which plays DoneOverlay, waits finishPauseMs and goes to
 * /dashboard once; a refusal goes to _refuse.
 */
#include "features/auth/presentation/profile_setup_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/constants/app_theme.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/state/providers.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/header_band.h"
#include "core/widgets/section_card.h"
#include "core/widgets/user_action.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/auth/presentation/auth_widgets.h"
#include "features/settings/data/business_repository.h"
#include "features/settings/presentation/gst_registration_fields.h"

#include "gst/gstin.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QHash>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>

#include <chrono>

namespace {

// The header and the cards share one column, wider than the sign-in screens' for the form.
constexpr int kColumnWidth = 560;

// "Step 2 of 2" on a translucent white pill.
class StepPill : public QLabel {
public:
    // The padding keeps the text inside the pill that paintEvent draws.
    StepPill() : QLabel(QStringLiteral("Step 2 of 2"))
    {
        setObjectName(QStringLiteral("stepPill"));
        setAlignment(Qt::AlignCenter);
        AppTextStyles::muted().withColor(Qt::white).withWeight(600).withSize(12).applyTo(this);
        setContentsMargins(12, 5, 12, 5);
    }

protected:
    // The pill is drawn first and the painter ended, so QLabel::paintEvent can paint the text on
    // top with its own painter; a radius of half the height gives round ends.
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(Qt::white, 0.18));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.end();
        QLabel::paintEvent(e);
    }
};

// Covers the screen once the profile is done: the page colour fades in and a check badge grows.
class DoneOverlay : public QWidget {
public:
    // Both animations repaint on every step; the overlay stays hidden until play.
    explicit DoneOverlay(QWidget *parent) : QWidget(parent), _fade(new QVariantAnimation(this)), _grow(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("successOverlay"));
        _fade->setDuration(300);
        _fade->setStartValue(0.0);
        _fade->setEndValue(1.0);
        _grow->setDuration(400);
        _grow->setEasingCurve(QEasingCurve::OutBack);
        _grow->setStartValue(0.7);
        _grow->setEndValue(1.0);
        for (auto *a : {_fade, _grow})
            connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        hide();
    }
    void play()
    {
        // Takes the parent's full rectangle and rises above its siblings; the screen's resizeEvent
        // keeps it sized from then on.
        setGeometry(parentWidget()->rect());
        show();
        raise();
        _fade->start();
        _grow->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An animation that is not running counts as 1.0, so once both end the overlay stays
        // opaque with the badge at full size.
        const qreal fade = _fade->state() == QAbstractAnimation::Running ? _fade->currentValue().toReal() : 1.0;
        const qreal scale = _grow->state() == QAbstractAnimation::Running ? _grow->currentValue().toReal() : 1.0;
        p.fillRect(rect(), AppColors::withOpacity(AppColors::background, fade));
        // 88 across at full scale and 61.6 at the start value of 0.7; OutBack overshoots past 1.0
        // before settling, so the badge briefly grows past 88.
        const qreal d = 88 * scale;
        const QRectF badge(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
        QLinearGradient g(badge.topLeft(), badge.bottomRight());
        g.setColorAt(0, AppColors::brand);
        g.setColorAt(1, AppColors::tileIndigo);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::brand, 0.18));
        // A faint halo 12 wider and 12 taller than the badge, its centre 4 lower, under the
        // gradient disc.
        p.drawEllipse(badge.adjusted(-6, -2, 6, 10));
        p.setBrush(g);
        p.drawEllipse(badge);
        const qreal icon = 44 * scale;
        AppIcon::paint(&p, QRectF(badge.center().x() - icon / 2, badge.center().y() - icon / 2, icon, icon),
                       QStringLiteral("signin-check"), Qt::white);
    }

private:
    QVariantAnimation *_fade;
    QVariantAnimation *_grow;
};

// Trimmed text, or nullopt when the field is blank, so an empty field becomes an absent value
// rather than an empty string.
std::optional<QString> presentOrAbsent(const AppTextField *field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The session learns the stored profile even when "Skip for now" already left the screen.
QCoro::Task<> storeProfile(std::shared_ptr<BusinessRepository> repository, std::shared_ptr<AuthController> controller,
                           Business updated)
{
    // The shared pointers are parameters held in the coroutine frame, so repository and controller
    // outlive the await without reaching back into the screen.
    Business stored = co_await repository->update(std::move(updated));
    // The controller gets the record the repository returned, not the one that was sent.
    controller->updateBusiness(std::move(stored));
}

} // namespace

ProfileSetupScreen::ProfileSetupScreen(Router &router, ProfileSetupTimings timings, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _timings(timings)
{
    setObjectName(QStringLiteral("profileSetupScreen"));
    // The window colour fills the screen behind the scroll area, whose viewport and content paint
    // no background of their own.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::background);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget *header = _buildHeader();
    QWidget *form = _buildForm();
    // Header and form are built first because _buildScroll only places them.
    outer->addWidget(_buildScroll(header, form), 1);

    // Made after the layout, so it is a later child; play still raises it.
    _overlay = new DoneOverlay(this);
    // Needs the five fields and the save button that _buildForm created.
    _chainFields();
    // Deferred to the event loop, so the focus is set after construction has finished.
    QTimer::singleShot(0, this, [this] { _focusFirstEmpty(); });

    // With a container the subline is rewritten on auth state changes; without one the general
    // text is set once.
    if (_container)
        state::watch(this, authControllerProvider, [this](const AuthState &) { _showBusiness(); }, _container);
    else
        _showBusiness();
}

QWidget *ProfileSetupScreen::_buildHeader()
{
    auto *header = new HeaderBand;
    auto *headCol = new QVBoxLayout(header);
    headCol->setContentsMargins(0, 22, 0, 30);
    auto *headInner = new QWidget;
    // Capped at the cards' width and centred, so the header text lines up with the cards below.
    headInner->setMaximumWidth(kColumnWidth);
    auto *h = new QVBoxLayout(headInner);
    h->setContentsMargins(24, 0, 24, 0);
    h->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(auth::brandRow(40, true, Qt::AlignLeft));
    top->addStretch(1);
    top->addWidget(new StepPill, 0, Qt::AlignVCenter);
    h->addLayout(top);
    h->addSpacing(14);
    auto *headline = new QLabel(QStringLiteral("Tell us about\nyour business"));
    headline->setObjectName(QStringLiteral("headline"));
    AppTextStyles::heading().withColor(Qt::white).withSize(28).applyTo(headline);
    h->addWidget(headline);
    _subline = new QLabel;
    _subline->setObjectName(QStringLiteral("subline"));
    _subline->setWordWrap(true);
    AppTextStyles::body().withColor(AppColors::withOpacity(Qt::white, 0.82)).applyTo(_subline);
    h->addWidget(_subline);
    // Same column as the cards below.
    headCol->addLayout(auth::centredRow(headInner));
    return header;
}

QWidget *ProfileSetupScreen::_buildForm()
{
    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(20, 22, 20, 28);
    col->setSpacing(16);

    _phone = new AppTextField(QStringLiteral("Phone number"),
                              {.hint = QStringLiteral("e.g. +91 98765 43210"), .maxLines = 1, .keyboardType = AppTextField::KeyboardType::Phone});
    _phone->setObjectName(QStringLiteral("phoneField"));
    _address = new AppTextField(QStringLiteral("Business address"), {.hint = QStringLiteral("Street / area / locality")});
    _address->setObjectName(QStringLiteral("addressField"));
    _city = new AppTextField(QStringLiteral("City"), {.hint = QStringLiteral("e.g. Mumbai")});
    _city->setObjectName(QStringLiteral("cityField"));
    _gstin = new AppTextField(QStringLiteral("GSTIN"), {.hint = QStringLiteral("e.g. 22AAAAA0000A1ZC")});
    _gstin->setObjectName(QStringLiteral("gstinField"));
    _pan = new AppTextField(QStringLiteral("PAN"), {.hint = QStringLiteral("e.g. AAAAA0000A")});
    _pan->setObjectName(QStringLiteral("panField"));

    col->addWidget(new SectionCard(QStringLiteral("Contact"), QStringLiteral("signin-phone"), AppColors::tileTeal, {_phone}));
    col->addWidget(new SectionCard(QStringLiteral("Location"), QStringLiteral("signin-location"), AppColors::success, {_address, _city}));
    // A business that types its GSTIN says how it is registered: that decides its tax invoices.
    _gst = new GstRegistrationFields;
    // Hidden until the GSTIN field holds text.
    _gst->setVisible(false);
    // Each GSTIN edit is passed on, and the block shows only while the GSTIN has non-space text;
    // _gst is the context object, so the connection ends with it.
    connect(_gstin, &AppTextField::textChanged, _gst, [this](const QString &gstin) {
        _gst->setGstin(gstin);
        _gst->setVisible(!gstin.trimmed().isEmpty());
    });
    col->addWidget(new SectionCard(QStringLiteral("Tax & compliance"), QStringLiteral("signin-badge"), AppColors::tileIndigo,
                                   {_gstin, _pan, _gst}));
    _addActions(col);
    col->addStretch(1);
    return column;
}

void ProfileSetupScreen::_addActions(QVBoxLayout *col)
{
    auto *note = new QLabel(QStringLiteral("You can always update these from Settings."));
    note->setObjectName(QStringLiteral("noteText"));
    note->setAlignment(Qt::AlignCenter);
    AppTextStyles::muted().applyTo(note);
    col->addWidget(note);

    // save(false) stores the form; save(true) skips straight to _finish.
    _saveButton = new AppButton(QStringLiteral("Save and continue"), [this] { save(false); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("signin-arrow-forward"));
    col->addWidget(_saveButton);
    _skipButton = new AppButton(QStringLiteral("Skip for now"), [this] { save(true); });
    _skipButton->setObjectName(QStringLiteral("skipButton"));
    _skipButton->setOutlined(true);
    col->addWidget(_skipButton);
}

QWidget *ProfileSetupScreen::_buildScroll(QWidget *header, QWidget *form)
{
    // The header, the cards, the note and the two buttons scroll together, so a low window
    // still shows whole fields.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("setupScroll"));
    // The content follows the viewport's width, so the column centres across it and only the
    // height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    _scroll = scroll;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(0, 0, 0, 0);
    contentBox->setSpacing(0);
    contentBox->addWidget(header);
    contentBox->addLayout(auth::centredRow(form));
    scroll->setWidget(content);
    return scroll;
}

void ProfileSetupScreen::_chainFields()
{
    // Enter moves on to the next field; in the last one it saves.
    const std::array<AppTextField *, 5> fields{_phone, _address, _city, _gstin, _pan};
    // Each of the first four fields hands the focus to the next on submit.
    for (size_t i = 0; i + 1 < fields.size(); ++i)
        connect(fields[i], &AppTextField::submitted, this, [next = fields[i + 1]] { next->setFocus(Qt::TabFocusReason); });
    // Enter in PAN, the last field, clicks save just as a press would.
    connect(_pan, &AppTextField::submitted, this, [this] { _saveButton->click(); });
    // Focus sent to the screen lands in the phone field.
    setFocusProxy(_phone);
}

ProfileSetupScreen::~ProfileSetupScreen() = default;

void ProfileSetupScreen::_showBusiness()
{
    const auto business = _container ? _container->read(authControllerProvider).business : std::nullopt;
    // With a signed-in business its name goes into the subline; otherwise a general line is shown.
    if (business)
        _subline->setText(QStringLiteral("Details for ") + business->name + QStringLiteral(" — shown on every document you send."));
    else
        _subline->setText(QStringLiteral("This appears on every quotation and invoice you send."));
}

void ProfileSetupScreen::resizeEvent(QResizeEvent *)
{
    // Only a shown overlay follows the size; play sizes it when it appears.
    if (_overlay->isVisible())
        _overlay->setGeometry(rect());
}

bool ProfileSetupScreen::isSaving() const { return _saveButton->isLoading(); }

QCoro::Task<> ProfileSetupScreen::save(bool skip)
{
    // Nothing happens without a container or a signed-in business, skip included.
    const auto current = _container ? _container->read(authControllerProvider).business : std::nullopt;
    if (!current)
        return finishedUserAction(); // signed out: nothing to describe
    // Skipping stores nothing and goes straight to the finish.
    if (skip)
        return _finish();
    BusinessChanges changes;
    changes.phone = presentOrAbsent(_phone);
    changes.address = presentOrAbsent(_address);
    changes.city = presentOrAbsent(_city);
    changes.gstin = presentOrAbsent(_gstin);
    changes.pan = presentOrAbsent(_pan);
    // GST details go in only when a GSTIN was typed and a registration other than "none" is
    // chosen; otherwise none of these changes are set.
    if (changes.gstin && _gst->registration() != QLatin1String("none")) {
        changes.gstRegistration = _gst->registration();
        // The state read from the upper-cased GSTIN wins; the chosen state is used only when the
        // GSTIN yields none.
        const QString fromGstin = gst::stateCodeOfGstin(changes.gstin->toUpper());
        const QString state = fromGstin.isEmpty() ? _gst->stateCode() : fromGstin;
        // With no state either way the state choice is marked, a notice shown and nothing is
        // saved.
        if (state.isEmpty()) {
            _gst->markStateRefused();
            AppSnack::error(this, QStringLiteral("Choose the state where the business is registered."));
            return finishedUserAction();
        }
        changes.stateCode = std::optional<QString>(state);
        changes.hsnDigits = _gst->hsnDigits();
        // A blank LUT reference is left unset.
        const QString lut = _gst->lutReference().trimmed();
        if (!lut.isEmpty())
            changes.lutReference = std::optional<QString>(lut);
    }
    // The save button shows the wait; the updated business is built now from the current record
    // and the changes and captured by value. Success leads to _finish, an AppException to _refuse.
    return runUserAction(
        this, _saveButton,
        [repository = _container->read(businessRepositoryProvider), controller = _container->notifier(authControllerProvider),
         updated = current->copyWith(changes)] { return storeProfile(repository, controller, updated); },
        [this] { return _finish(); },
        {.onAppException = [this](const AppException &e) { return _refuse(e); }});
}

AppTextField *ProfileSetupScreen::_fieldFor(const QString &key) const
{
    // One static table of member pointers serves every instance; each lookup resolves it against
    // this object.
    static const QHash<QString, AppTextField *ProfileSetupScreen::*> fields = {
        {QStringLiteral("phone"), &ProfileSetupScreen::_phone}, {QStringLiteral("address"), &ProfileSetupScreen::_address},
        {QStringLiteral("city"), &ProfileSetupScreen::_city},   {QStringLiteral("gstin"), &ProfileSetupScreen::_gstin},
        {QStringLiteral("pan"), &ProfileSetupScreen::_pan}};
    const auto it = fields.find(key);
    // A key that is none of the five gives nullptr.
    return it == fields.end() ? nullptr : this->*(it.value());
}

bool ProfileSetupScreen::_refuse(const AppException &e)
{
    // Every field the service named is marked; the first one takes the keyboard and comes into
    // view, and the notice keeps clear of the button that saves again.
    AppTextField *first = nullptr;
    // Keys without a field are skipped, and the order of e.fields decides which field comes first.
    for (const QString &key : e.fields)
        if (AppTextField *field = _fieldFor(key)) {
            field->setError(true);
            if (!first)
                first = field;
        }
    if (first) {
        // A vertical margin of a third of the viewport keeps the field away from the edge.
        _scroll->ensureWidgetVisible(first, 0, _scroll->viewport()->height() / 3);
        first->setFocus(Qt::OtherFocusReason);
    }
    AppSnack::error(this, e.message, {first, _saveButton});
    return true;
}

void ProfileSetupScreen::_focusFirstEmpty()
{
    // The first blank field in form order takes the focus; when all are filled the save button
    // does.
    for (AppTextField *field : {_phone, _address, _city, _gstin, _pan})
        if (field->text().trimmed().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    _saveButton->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> ProfileSetupScreen::_finish()
{
    // Saving and skipping can both end here; the dashboard is entered once.
    if (_done)
        co_return;
    // Set before the await, so a call arriving during the pause returns at once.
    _done = true;
    static_cast<DoneOverlay *>(_overlay)->play();
    // The screen may be destroyed during the pause, so only the guarded pointer is used after it.
    QPointer<ProfileSetupScreen> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(_timings.finishPauseMs));
    // The router is checked too, since it is held as a QPointer and may be gone.
    if (self && self->_router)
        self->_router->go(QStringLiteral("/dashboard"));
}
