/*
 * Builds the form for adding a client or, given a client id, for editing one: a header band above
 * a centred, scrolling column of section cards. In edit mode the form starts disabled; _load reads
 * the client through clientDetailProvider and _fill copies it into the fields and enables the
 * form. save checks the name, builds a Client with draft() and runs storeClient or changeClient as
 * a user action on the save button; those helpers report the change through the after... helpers,
 * and _close leaves by popping the router or going to /clients. A state combo is added only when
 * the signed-in business is GST registered.
 */
#include "features/clients/presentation/add_client_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/network/app_exception.h"
#include "core/router/router.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_keys.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/header_band.h"
#include "core/widgets/labeled_combo.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/section_card.h"
#include "core/widgets/user_action.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/clients/data/clients_providers.h"
#include "gst/gstin.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A form reads best at about this width; the header's text lines up with it.
constexpr int kFormWidth = 640;

// The form's icon at the right of the header, on a translucent white tile.
class HeaderIcon : public QWidget {
public:
    // The icon is painted at 13,13 with size 26, so 13 + 26 + 13 = 52 centres it in the fixed
    // square.
    explicit HeaderIcon(QString icon) : _icon(std::move(icon)) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(Qt::white, 0.16));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        AppIcon::paint(&p, QRectF(13, 13, 26, 26), _icon, Qt::white);
    }

private:
    QString _icon;
};

// Keeps `w` in the middle, as wide as its maximum width allows.
QHBoxLayout *centred(QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // Stretches of 1 on either side against 100 give the widget nearly all the room up to its
    // maximum width; once it reaches that width, the two stretches split what is left equally,
    // which centres it.
    row->addWidget(w, 100);
    row->addStretch(1);
    return row;
}

AppTextField *field(const char *name, const QString &label, AppTextField::Options options = {})
{
    auto *f = new AppTextField(label, options);
    // The object name lets findChild and the shortcut code reach the field.
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// The trimmed text, or nothing when only blanks were typed.
std::optional<QString> textOrNone(const AppTextField *f)
{
    // Example: "  Pune " gives "Pune", and "   " gives nullopt, so a blank field is sent as null.
    const QString text = f->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The lists learn of the new client even when the form was closed while the request ran.
QCoro::Task<> storeClient(std::shared_ptr<ClientsRepository> repository, QPointer<state::ProviderContainer> container,
                          Client client)
{
    // Takes the repository and container by value, not the screen, so the request and the list
    // refresh go on after the form closes; a failed create throws out of the await, so
    // afterClientCreated runs only on success.
    auto request = repository->create(std::move(client));
    co_await std::move(request);
    if (container)
        afterClientCreated(*container);
}

QCoro::Task<> changeClient(std::shared_ptr<ClientsRepository> repository, QPointer<state::ProviderContainer> container,
                           Client client)
{
    // The client is copied into the request because its id is still needed after the await.
    auto request = repository->update(client);
    co_await std::move(request);
    if (container)
        afterClientUpdated(*container, client.id);
}

} // namespace

AddClientScreen::AddClientScreen(Router &router, QWidget *parent) : AddClientScreen(router, QString(), parent) {}

AddClientScreen::AddClientScreen(Router &router, QString clientId, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current()), _clientId(std::move(clientId))
{
    // The object name and every label below depend on whether a client id was given.
    setObjectName(isEditing() ? QStringLiteral("editClientScreen") : QStringLiteral("addClientScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_buildHeader());

    auto *scroll = plainScrollArea(QStringLiteral("formScroll"));
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(0, 0, 0, 0);
    contentBox->addLayout(centred(_buildForm()));
    scroll->setWidget(content);
    col->addWidget(scroll, 1);
    if (isEditing()) {
        // The form stays disabled until _fill enables it after a successful read, so nothing can
        // be edited or saved before the client is known.
        findChild<QWidget *>(QStringLiteral("clientForm"))->setEnabled(false);
        _load();
    }
}

AddClientScreen::~AddClientScreen() = default;

QWidget *AddClientScreen::_buildHeader()
{
    auto *band = new HeaderBand;
    band->setObjectName(QStringLiteral("addClientHeader"));
    auto *inner = new QWidget;
    inner->setMaximumWidth(kFormWidth);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(14);
    // The back button closes through _close, the same path a successful save takes.
    row->addWidget(headerBackButton(HeaderBack::Disc, this, [this] { _close(); }), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(isEditing() ? QStringLiteral("Edit client") : QStringLiteral("Add Client"));
    title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading().withColor(Qt::white).applyTo(title);
    auto *subtitle = new QLabel(isEditing() ? QStringLiteral("Change the client details below")
                                            : QStringLiteral("Fill in the client details below"));
    subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    AppTextStyles::muted().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addWidget(new HeaderIcon(isEditing() ? QStringLiteral("edit") : QStringLiteral("clients-person-add")), 0, Qt::AlignVCenter);

    auto *bandCol = new QVBoxLayout(band);
    bandCol->setContentsMargins(0, 22, 0, 28);
    bandCol->addLayout(centred(inner));
    return band;
}

QWidget *AddClientScreen::_buildForm()
{
    using Keyboard = AppTextField::KeyboardType;
    _name = field("nameField", QStringLiteral("Business / Client name *"));
    _contact = field("contactField", QStringLiteral("Contact person"));
    _email = field("emailField", QStringLiteral("Email"), {.keyboardType = Keyboard::Email});
    _phone = field("phoneField", QStringLiteral("Phone"), {.keyboardType = Keyboard::Phone});
    _address = field("addressField", QStringLiteral("Address"));
    _city = field("cityField", QStringLiteral("City"));
    // The example carries a valid check character, so typing it in is accepted.
    _gstin = field("gstinField", QStringLiteral("GSTIN"), {.hint = QStringLiteral("e.g. 27AABCU9603R1ZN")});

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("clientForm"));
    form->setMaximumWidth(kFormWidth);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(20, 22, 20, 32);
    col->setSpacing(16);
    col->addWidget(new SectionCard(QStringLiteral("Business details"), QStringLiteral("clients-business"),
                                   AppColors::tileIndigo, {_name, _contact}));
    col->addWidget(new SectionCard(QStringLiteral("Contact info"), QStringLiteral("signin-phone"), AppColors::tileTeal,
                                   {_email, _phone}));
    col->addWidget(new SectionCard(QStringLiteral("Address"), QStringLiteral("signin-location"), AppColors::success,
                                   {_address, _city}));
    QList<QWidget *> tax{_gstin};
    // Without GST registration _state stays null, and draft() then leaves stateCode as loaded.
    if (_businessIsGstRegistered()) {
        // Place of supply follows the client's state: from the GSTIN when it has one, else chosen.
        _state = new QComboBox;
        addGstStates(_state, QStringLiteral("Not known (same as yours)"));
        tax.append(labeledCombo(QStringLiteral("State (for place of supply)"), _state, QStringLiteral("stateCodeField")));
        // When the GSTIN yields a state code, the combo jumps to it (findData returning -1 falls
        // back to index 0) and is disabled, so the GSTIN decides; when it yields none, the combo
        // keeps its choice and becomes editable again.
        connect(_gstin, &AppTextField::textChanged, _state, [this](const QString &gstin) {
            const QString fromGstin = gst::stateCodeOfGstin(gstin.trimmed().toUpper());
            if (!fromGstin.isEmpty())
                _state->setCurrentIndex(std::max(0, _state->findData(fromGstin)));
            _state->setEnabled(fromGstin.isEmpty());
        });
    }
    col->addWidget(new SectionCard(QStringLiteral("Tax details"), QStringLiteral("signin-badge"), AppColors::warning, tax));
    col->addSpacing(4);
    _saveButton = new AppButton(isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Save client"), [this] { save(); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("signin-check"));
    _saveButton->setToolTip(AppKeys::withKey(_saveButton->text(), AppKeys::save()));
    AppKeys::attach(this, AppKeys::save(), [this] {
        // Checking the button first keeps the shortcut from starting a second save while one is
        // running.
        if (_saveButton->acceptsPresses())
            save();
    });
    col->addWidget(_saveButton);
    col->addStretch(1);
    return form;
}

// The client as the screen beneath already holds it, else read now. A failure is shown and the form
// stays greyed: nothing half-known is sent.
QCoro::Task<> AddClientScreen::_load()
{
    // The screen may be destroyed during the await; self becomes null then, and the container is
    // copied so it can be checked without touching the screen.
    QPointer<AddClientScreen> self = this;
    QPointer<state::ProviderContainer> container = _container;
    if (!container)
        co_return;
    try {
        auto read = container->future(clientDetailProvider(_clientId));
        const ClientDetail detail = co_await std::move(read);
        // A destroyed screen skips _fill, so no deleted widget is touched.
        if (self)
            _fill(detail.client);
    } catch (...) {
        // The form stays disabled after a failure, so a partly loaded client cannot be saved.
        if (self)
            AppSnack::error(this, errorMessage(std::current_exception()));
    }
}

void AddClientScreen::_fill(const Client &client)
{
    _original = client;
    _name->setText(client.name);
    _contact->setText(client.contactName.value_or(QString()));
    _email->setText(client.email.value_or(QString()));
    _phone->setText(client.phone.value_or(QString()));
    _address->setText(client.address.value_or(QString()));
    _city->setText(client.city.value_or(QString()));
    // The state is set before the GSTIN: if setting the GSTIN text emits textChanged, the handler
    // above then overrides the stored code with the one from the GSTIN and sets whether the combo
    // is enabled.
    if (_state)
        _state->setCurrentIndex(std::max(0, _state->findData(client.stateCode.value_or(QString()))));
    _gstin->setText(client.gstin.value_or(QString()));
    findChild<QWidget *>(QStringLiteral("clientForm"))->setEnabled(true);
}

Client AddClientScreen::draft() const
{
    // An edit keeps what the form does not show (the id, the notes).
    Client c = _original.value_or(Client());
    // The name is kept even when empty here; save() refuses an empty name before draft() is
    // called.
    c.name = _name->text().trimmed();
    c.contactName = textOrNone(_contact);
    c.email = textOrNone(_email);
    c.phone = textOrNone(_phone);
    c.gstin = textOrNone(_gstin);
    c.address = textOrNone(_address);
    c.city = textOrNone(_city);
    if (_state) {
        // A state taken from the GSTIN wins over the combo, and upper-casing lets a GSTIN typed in
        // lower case still give its state. Example: an empty GSTIN gives no code, so the combo's
        // data is used, and an empty choice leaves stateCode unset.
        const QString fromGstin = gst::stateCodeOfGstin(c.gstin.value_or(QString()).toUpper());
        const QString state = fromGstin.isEmpty() ? _state->currentData().toString() : fromGstin;
        c.stateCode = state.isEmpty() ? std::nullopt : std::optional<QString>(state);
    }
    return c;
}

bool AddClientScreen::_businessIsGstRegistered() const
{
    if (!_container)
        return false;
    // The session is read once, while the form is built, so a later change of registration does
    // not add or remove the combo.
    const AuthState session = _container->read(authControllerProvider);
    return session.business && session.business->isGstRegistered();
}

// Saving is tracked only by the save button's loading state.
bool AddClientScreen::isSaving() const { return _saveButton->isLoading(); }

QCoro::Task<> AddClientScreen::save()
{
    // Both early exits return finishedUserAction so the caller always gets a task it can await.
    if (_name->text().trimmed().isEmpty()) {
        AppSnack::error(this, QStringLiteral("Client name is required"));
        return finishedUserAction();
    }
    // An edit whose client has not loaded yet does nothing, so a client with unknown fields is
    // never sent.
    if (!_container || (isEditing() && !_original))
        return finishedUserAction();
    if (isEditing()) {
        return runUserAction(
            this, _saveButton,
            [repository = _container->read(clientsRepositoryProvider), container = _container, client = draft()] {
                return changeClient(repository, container, client);
            },
            [this] {
                // Told in the window, which stays when the form closes.
                QPointer<QWidget> window = this->window();
                _close();
                if (window)
                    AppSnack::success(window, QStringLiteral("Client updated"));
            });
    }
    return runUserAction(
        this, _saveButton,
        [repository = _container->read(clientsRepositoryProvider), container = _container, client = draft()] {
            return storeClient(repository, container, client);
        },
        [this] { _close(); });
}

void AddClientScreen::_close()
{
    // The router is held by QPointer and may already be gone.
    if (!_router)
        return;
    // Pops to the screen beneath when there is one, else goes to /clients, so closing never leaves
    // an empty view.
    if (_router->canPop())
        _router->pop();
    else
        _router->go(QStringLiteral("/clients"));
}

void AddClientScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Paints the whole screen in the app background colour behind the header and form.
    p.fillRect(rect(), AppColors::background);
}
