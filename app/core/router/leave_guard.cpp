/*
 * Each guarded page gets a child object, named so it can be found, that holds the page's question;
 * it is deleted with the page. mayLeave collects these children under the root, keeps those whose
 * page is visible, and awaits each question in turn, stopping at the first refusal.
 */
#include "core/router/leave_guard.h"

#include <QPointer>
#include <QWidget>

namespace LeaveGuard {

namespace {

class PageGuard : public QObject {
public:
    PageGuard(QWidget *page, std::function<QCoro::Task<bool>()> ask) : QObject(page), page(page), ask(std::move(ask))
    {
        setObjectName(QStringLiteral("leaveGuard"));
    }
    QWidget *page;
    std::function<QCoro::Task<bool>()> ask;
};

} // namespace

void install(QWidget *page, std::function<QCoro::Task<bool>()> mayLeave) { new PageGuard(page, std::move(mayLeave)); }

QCoro::Task<bool> mayLeave(QWidget *root)
{
    // QPointer, because a page and its guard can be deleted while an earlier question is awaited;
    // such guards are skipped.
    QList<QPointer<PageGuard>> guards;
    for (QObject *found : root->findChildren<QObject *>(QStringLiteral("leaveGuard")))
        if (auto *guard = dynamic_cast<PageGuard *>(found); guard && guard->page->isVisible())
            guards.append(guard);
    for (const QPointer<PageGuard> &guard : std::as_const(guards)) {
        if (!guard)
            continue;
        auto asking = guard->ask();
        const bool allowed = co_await std::move(asking);
        if (!allowed)
            co_return false;
    }
    co_return true;
}

} // namespace LeaveGuard
