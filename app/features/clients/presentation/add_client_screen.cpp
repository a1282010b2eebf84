#include "features/clients/presentation/add_client_screen.h"

#include "core/constants/app_colors.h"
#include "core/constants/app_text_styles.h"
#include "core/router/router.h"
#include "core/utils/app_snack.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/header_band.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/round_icon_button.h"
#include "core/widgets/section_card.h"
#include "core/widgets/user_action.h"
#include "features/clients/data/clients_providers.h"

#include <QAbstractButton>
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
    HeaderIcon() { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(Qt::white, 0.16));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        AppIcon::paint(&p, QRectF(13, 13, 26, 26), QStringLiteral("clients-person-add"), Qt::white);
    }
};

// Keeps `w` in the middle, as wide as its maximum width allows.
QHBoxLayout *centred(QWidget *w)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(w, 100);
    row->addStretch(1);
    return row;
}

AppTextField *field(const char *name, const QString &label, AppTextField::Options options = {})
{
    auto *f = new AppTextField(label, options);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// The trimmed text, or nothing when only blanks were typed.
std::optional<QString> textOrNone(const AppTextField *f)
{
    const QString text = f->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The lists learn of the new client even when the form was closed while the request ran.
QCoro::Task<> storeClient(std::shared_ptr<ClientsRepository> repository, QPointer<state::ProviderContainer> container,
                          Client client)
{
    auto request = repository->create(std::move(client));
    co_await std::move(request);
    if (container)
        afterClientCreated(*container);
}

} // namespace

AddClientScreen::AddClientScreen(Router &router, QWidget *parent)
    : QWidget(parent), _router(&router), _container(state::ProviderContainer::current())
{
    setObjectName(QStringLiteral("addClientScreen"));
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
    row->addWidget(headerBackButton(HeaderBack::Disc, this, [this] { _close(); }), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Add Client"));
    title->setObjectName(QStringLiteral("screenTitle"));
    AppTextStyles::heading().withColor(Qt::white).applyTo(title);
    auto *subtitle = new QLabel(QStringLiteral("Fill in the client details below"));
    subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    AppTextStyles::muted().withColor(AppColors::withOpacity(Qt::white, 0.8)).applyTo(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    row->addWidget(new HeaderIcon, 0, Qt::AlignVCenter);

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
    col->addWidget(new SectionCard(QStringLiteral("Tax details"), QStringLiteral("signin-badge"), AppColors::warning, {_gstin}));
    col->addSpacing(4);
    _saveButton = new AppButton(QStringLiteral("Save client"), [this] { save(); });
    _saveButton->setObjectName(QStringLiteral("saveButton"));
    _saveButton->setIconName(QStringLiteral("signin-check"));
    col->addWidget(_saveButton);
    col->addStretch(1);
    return form;
}

Client AddClientScreen::draft() const
{
    Client c;
    c.id = QString();
    c.name = _name->text().trimmed();
    c.contactName = textOrNone(_contact);
    c.email = textOrNone(_email);
    c.phone = textOrNone(_phone);
    c.gstin = textOrNone(_gstin);
    c.address = textOrNone(_address);
    c.city = textOrNone(_city);
    return c;
}

bool AddClientScreen::isSaving() const { return _saveButton->isLoading(); }

QCoro::Task<> AddClientScreen::save()
{
    if (_name->text().trimmed().isEmpty()) {
        AppSnack::error(this, QStringLiteral("Client name is required"));
        return finishedUserAction();
    }
    if (!_container)
        return finishedUserAction();
    return runUserAction(
        this, _saveButton,
        [repository = _container->read(clientsRepositoryProvider), container = _container, client = draft()] {
            return storeClient(repository, container, client);
        },
        [this] { _close(); });
}

void AddClientScreen::_close()
{
    if (!_router)
        return;
    if (_router->canPop())
        _router->pop();
    else
        _router->go(QStringLiteral("/clients"));
}

void AddClientScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::background);
}
