/*
 * Keeps two installation-wide PDF choices, the layout and the brand colour, in the platform
 * preferences store. The service functions read and write the raw values and fall back to defaults
 * when nothing usable is stored. Each notifier starts in a loading state, starts its read from its
 * constructor through `loadInto`, and in `select` writes first and updates its state afterwards.
 * The providers build one notifier each from a `state::Ref`, and the `...OrDefault` helpers turn
 * any state into a value a reader can use.
 */
#include "features/pdf/data/pdf_preferences.h"

#include "core/platform/platform_services.h"

#include <QPointer>

namespace PdfTemplateService {

QCoro::Task<PdfTemplate> load()
{
    const QVariant stored = platform::preferencesStore().value(storageKey);
    // Any text `fromName` does not recognise, including the empty text of an absent key, falls
    // back to classic.
    co_return pdf_template::fromName(stored.toString()).value_or(PdfTemplate::classic);
}

QCoro::Task<> save(PdfTemplate layout)
{
    platform::preferencesStore().setValue(storageKey, pdf_template::name(layout));
    co_return;
}

} // namespace PdfTemplateService

namespace PdfBrandService {

QCoro::Task<QRgb> load()
{
    const QVariant stored = platform::preferencesStore().value(storageKey);
    bool ok = false;
    const qlonglong number = stored.toLongLong(&ok);
    // Anything that is not a 32-bit ARGB value (absent, text, negative, too large) is unusable.
    if (!stored.isValid() || !ok || number < 0 || number > 0xFFFFFFFFll)
        co_return pdf_brand::defaultColor;
    co_return QRgb(quint32(number));
}

QCoro::Task<> save(QRgb color)
{
    // Widening through quint32 keeps colours with a high alpha positive: opaque black, 0xFF000000,
    // is stored as 4278190080 rather than as a negative number that `load` would reject.
    platform::preferencesStore().setValue(storageKey, qlonglong(quint32(color)));
    co_return;
}

} // namespace PdfBrandService

namespace {

// Loads one preference into a holder; the holder's owner may be gone by the time the read ends.
template <class T, class Owner>
QCoro::Task<> loadInto(QPointer<Owner> owner, state::StateHolder<state::AsyncValue<T>> &holder,
                       std::function<QCoro::Task<T>()> load)
{
    // The loading value is always replaced below, either by the data or by the captured exception.
    state::AsyncValue<T> result = state::AsyncValue<T>::loading();
    try {
        auto reading = load();
        result = state::AsyncValue<T>::data(co_await std::move(reading));
    } catch (...) {
        result = state::AsyncValue<T>::error(std::current_exception());
    }
    // The holder lives inside the owner, so it is touched only when the owner still exists after
    // the read.
    if (owner)
        holder.set(std::move(result));
}

} // namespace

PdfTemplateNotifier::PdfTemplateNotifier(state::Ref ref)
    : _state(std::move(ref), state::AsyncValue<PdfTemplate>::loading())
{
    // Starts the read of the stored value; until it ends, `state()` reports loading.
    _load();
}

QCoro::Task<> PdfTemplateNotifier::_load()
{
    return loadInto<PdfTemplate>(QPointer<PdfTemplateNotifier>(this), _state,
                                 [] { return PdfTemplateService::load(); });
}

QCoro::Task<> PdfTemplateNotifier::select(PdfTemplate layout)
{
    // Guarded because the notifier may be destroyed while the write is awaited.
    QPointer<PdfTemplateNotifier> self(this);
    auto writing = PdfTemplateService::save(layout);
    // A throwing write propagates out of this await, so the state below is never set for it.
    co_await std::move(writing);
    if (self)
        _state.set(state::AsyncValue<PdfTemplate>::data(layout));
}

PdfBrandColorNotifier::PdfBrandColorNotifier(state::Ref ref)
    : _state(std::move(ref), state::AsyncValue<QRgb>::loading())
{
    _load();
}

QCoro::Task<> PdfBrandColorNotifier::_load()
{
    return loadInto<QRgb>(QPointer<PdfBrandColorNotifier>(this), _state, [] { return PdfBrandService::load(); });
}

QCoro::Task<> PdfBrandColorNotifier::select(QRgb color)
{
    QPointer<PdfBrandColorNotifier> self(this);
    auto writing = PdfBrandService::save(color);
    co_await std::move(writing);
    if (self)
        _state.set(state::AsyncValue<QRgb>::data(color));
}

// Each provider builds its notifier from the `state::Ref` it is given.
const state::NotifierProvider<PdfTemplateNotifier, state::AsyncValue<PdfTemplate>> pdfTemplateProvider{
    [](state::Ref ref) { return std::make_shared<PdfTemplateNotifier>(ref); }};
const state::NotifierProvider<PdfBrandColorNotifier, state::AsyncValue<QRgb>> pdfBrandColorProvider{
    [](state::Ref ref) { return std::make_shared<PdfBrandColorNotifier>(ref); }};

PdfTemplate pdfTemplateOrDefault(const state::AsyncValue<PdfTemplate> &value)
{
    const PdfTemplate *layout = value.valueOrNull();
    // Loading and error states carry no value, so both read as the default.
    return layout ? *layout : PdfTemplate::classic;
}

QRgb pdfBrandColorOrDefault(const state::AsyncValue<QRgb> &value)
{
    const QRgb *color = value.valueOrNull();
    return color ? *color : pdf_brand::defaultColor;
}
